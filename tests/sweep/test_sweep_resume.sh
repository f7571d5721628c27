#!/usr/bin/env bash
# What a sweep does with the results already there and with awkward names:
# a sweep made again keeps its finished runs (and goes on with missing
# ones), refuses folders that hold other runs and replaces them only with
# -f; zero-padded run numbers are decimal; a results folder with a
# backslash is summarized and one with braces is refused; a signal to
# run-one.sh stops its run and leaves the run absent; the README's sweep
# without the wrapper is the wrapper's sweep, and its Slurm recipe names a
# job file that exists.
source "$(dirname "${BASH_SOURCE[0]}")/sweep_test_lib.sh"
command -v parallel >/dev/null || { echo "GNU parallel is not installed: skipped."; exit 77; }

# Ten small runs, so that run numbers have two digits.
jobs=$scratch/jobs.txt
{
  echo "seed density space rule generations"
  for seed in 1 2 3 4 5 6 7 8 9 10; do echo "$seed 0.3 24x16 $examples/rulekess 30"; done
} >"$jobs"

# The inode and statistics of every run folder, to tell a kept run from a
# remade one.
fingerprint() {
  local folder
  for folder in "$1"/run-*; do
    printf '%s %s %s\n' "$folder" "$(stat -c %i "$folder")" "$(md5sum <"$folder/stats.csv")"
  done
}

# Made again, a sweep keeps what it finished and makes what is missing.
results=$scratch/results
expect_status 0 "the first sweep" "$sweep_scripts/sweep-parallel.sh" -j 4 "$jobs" "$results" -- --every=5
rm -rf "$results/run-0004"
before=$(fingerprint "$results" | grep -v run-0004)
expect_status 0 "the sweep made again" "$sweep_scripts/sweep-parallel.sh" -j 2 "$jobs" "$results" -- --every=5
expect_message "a finished run" "run 3 is finished in $results/run-0003: kept"
[ "$(fingerprint "$results" | grep -v run-0004)" = "$before" ] || fail "the sweep made again remade finished runs"
[ -s "$results/run-0004/stats.csv" ] || fail "the sweep made again did not make the missing run"
[ "$(wc -l <"$results/summary.csv")" -eq 11 ] || fail "the summary of the resumed sweep"

# Other options are another sweep: its runs are refused and nothing is
# touched, until -f replaces them.
before=$(fingerprint "$results")
expect_status 1 "a sweep of other options" "$sweep_scripts/sweep-parallel.sh" -j 4 "$jobs" "$results" -- --every=7
expect_message "another run's folder" "$results/run-0002 holds something other than run 2 of $jobs as asked: kept (-f replaces it)."
[ "$(fingerprint "$results")" = "$before" ] || fail "a sweep of other options changed the results"
mkdir -p "$scratch/other/run-0001" && echo mine >"$scratch/other/run-0001/notes.txt"
expect_status 1 "a folder of something else" "$sweep_scripts/run-one.sh" "$jobs" 1 "$scratch/other"
[ "$(cat "$scratch/other/run-0001/notes.txt")" = mine ] || fail "run-one.sh touched a folder of something else"
expect_status 0 "a sweep of other options with -f" "$sweep_scripts/sweep-parallel.sh" -f -j 4 "$jobs" "$results" -- --every=7
[ "$(sed -n 3p "$results/run-0002/stats.csv" | cut -d, -f1)" = 7 ] || fail "-f did not replace the runs"

# Zero-padded run numbers are decimal, by hand and from seq -w.
expect_status 0 "run 010" "$sweep_scripts/run-one.sh" "$jobs" 010 "$scratch/padded" -- --every=5
[ "$(sed -n 2p "$scratch/padded/run-0010/params.csv")" = "10,10,0.3,24x16,$examples/rulekess,30" ] ||
  fail "run 010 was not run 10: $(ls "$scratch/padded")"
seq -w 1 10 | expect_status 0 "seq -w through parallel" \
  parallel --quote "$sweep_scripts/run-one.sh" "$jobs" {} "$scratch/padded" -- --every=5
expect_status 0 "the summary of padded runs" "$sweep_scripts/summarize.sh" "$jobs" "$scratch/padded" -
[ "$(wc -l <"$scratch/stdout.txt")" -eq 11 ] || fail "the padded runs are not runs 1 to 10"

# A backslash in the results folder's name reaches the summary unchanged;
# braces, which GNU parallel would replace, are refused before any run.
expect_status 0 "a backslash in the results folder" "$sweep_scripts/sweep-parallel.sh" -j 4 "$jobs" "$scratch/r\\tx"
[ "$(wc -l <"$scratch/r\\tx/summary.csv")" -eq 11 ] || fail "the summary of a results folder with a backslash"
for braces in "r{}x" "r{#}x" "r{.}x"; do
  expect_status 1 "braces in the results folder" "$sweep_scripts/sweep-parallel.sh" "$jobs" "$scratch/$braces"
  expect_message "braces in the results folder" "holds braces, which GNU parallel would replace"
  [ -z "$(ls -A "$scratch/$braces")" ] || fail "a refused sweep made runs in $braces"
done
expect_status 1 "braces in an option" "$sweep_scripts/sweep-parallel.sh" "$jobs" "$scratch/b" -- "--png=g{}%d.png"
expect_message "braces in an option" "\"--png=g{}%d.png\" holds braces"

# SIGTERM to run-one.sh alone stops its run at once: status 143, no folder
# of the run, no kessarin-batch left running, and the run's making folder
# with the checkpoint it wrote on the signal, from which run-one.sh goes on
# (test_sweep_parallel.sh resumes such a run).
printf 'seed density space rule generations\n1 0.5 300x300 %s 100000000\n' "$examples/rulekess" >"$scratch/long.txt"
"$sweep_scripts/run-one.sh" "$scratch/long.txt" 1 "$scratch/killed" &
script=$!
for _ in $(seq 100); do
  batch=$(pgrep -x -P "$script" kessarin-batch || true)
  [ -z "$batch" ] || break
  sleep 0.1
done
[ -n "$batch" ] || fail "run-one.sh started no kessarin-batch"
cleanup_steps+=('kill -KILL "$batch" 2>/dev/null')
# Under way: kessarin-batch catches SIGTERM (bit 15 of its SigCgt mask).
for _ in $(seq 200); do
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$batch/status" 2>/dev/null || true)
  [ -n "$mask" ] && (( 0x$mask & 0x4000 )) && break
  sleep 0.1
done
sleep 0.3
kill -TERM "$script"
status=0
timeout 20 tail --pid="$script" -f /dev/null || fail "run-one.sh did not end after SIGTERM"
wait "$script" || status=$?
[ "$status" -eq 143 ] || fail "run-one.sh after SIGTERM: status $status, not 143"
! kill -0 "$batch" 2>/dev/null || fail "kessarin-batch went on after SIGTERM"
[ "$(ls -A "$scratch/killed")" = run-0001.making ] || fail "a stopped run left $(ls -A "$scratch/killed")"
[ -s "$scratch/killed/run-0001.making/checkpoint.ckpt" ] || fail "a stopped run kept no checkpoint"

# The README's sweep without the wrapper passes the wrapper's options.
readme=$KESSARIN_SOURCE_DIR/README.md
wrapper=$(grep -m1 '^scripts/sweep/sweep-parallel.sh scripts/sweep/example.jobs results -- ' "$readme" | sed 's/.* -- //')
by_hand=$(grep -m1 'parallel --quote scripts/sweep/run-one.sh scripts/sweep/example.jobs {} results -- ' "$readme" |
  sed 's/.* -- //; s/--threads=1 *//')
[ -n "$wrapper" ] && [ "$wrapper" = "$by_hand" ] ||
  fail "the README's sweep without the wrapper passes \"$by_hand\", the wrapper \"$wrapper\""
# The README's Slurm recipe runs as written on a job file that exists (the
# example's), and says that jobs.txt stands for the user's own.
slurm_job_file=$(grep -m1 -oE '^n=\$\(scripts/sweep/count-runs.sh [^)]+\)' "$readme" | sed 's/.*count-runs.sh //; s/)$//')
[ -f "$KESSARIN_SOURCE_DIR/$slurm_job_file" ] || fail "the README's Slurm recipe names a job file that does not exist: $slurm_job_file"
tr '\n' ' ' <"$readme" | grep -F '`jobs.txt` stands for your own job file' >/dev/null ||
  fail "the README does not say that jobs.txt is the user's own job file"
echo "Resumed, refused and replaced sweeps, padded numbers, awkward names and a stopped run: passed."
