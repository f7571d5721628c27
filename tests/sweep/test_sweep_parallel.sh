#!/usr/bin/env bash
# A sweep of eight runs through GNU parallel, in folders whose names hold
# blanks: every run's statistics equal byte for byte to the same run of
# kessarin-batch made alone on one thread, the summary equal to the last
# rows of those runs joined with the job file's values; then a sweep with a
# failing run, the rerun of the failed run alone, a stale results folder,
# and faulty job files.
source "$(dirname "${BASH_SOURCE[0]}")/sweep_test_lib.sh"
command -v parallel >/dev/null || { echo "GNU parallel is not installed: skipped."; exit 77; }

# The eight runs: seed, density, region, image, space, rule, generations.
# The rule and image paths are relative to the job file's folder or
# absolute; - leaves an option out. Soups thin and dense, empty and full, in
# regions and whole spaces, and placed images, on all three example rules.
mkdir "$scratch/job files" "$scratch/job files/rules" "$scratch/job files/images"
cp "$examples/parity/rules" "$scratch/job files/rules/parity"
cp "$examples/fountains/rules" "$scratch/job files/rules/fountains"
cp "$examples/fountains/pattern.img" "$scratch/job files/images/fountains.img"
runs=(
  "1  0.30  -      -  48x40  $examples/rulekess  40"
  "2  0.30  -      -  48x40  $examples/rulekess  40"
  "7  0.05  20x10  -  33x17  rules/parity        25"
  "8  1     -      -  16x16  rules/parity        9"
  "-  -     -      images/fountains.img,$examples/parity/pattern.img  130x40  rules/fountains  16"
  "10 0.75  30x30  -  31x45  rules/fountains     33"
  "11 0.5   1x1    -  5x7    $examples/rulekess  0"
  "18446744073709551615 0.2 - - 64x8 $examples/rulekess 50"
)
jobs="$scratch/job files/jobs.txt"
{
  echo "# eight runs"
  echo "seed density region image space rule generations"
  echo
  printf '%s\n' "${runs[@]}"
} >"$jobs"
batch_options=(--every=7 --rings --find-cycles)

# The values of a row of the table as the CSV files hold them: separated by
# commas, and quoted where a value holds a comma.
csv_values() {
  local value values=() joined
  for value in $1; do
    [[ $value != *,* ]] || value=\"$value\"
    values+=("$value")
  done
  joined=$(IFS=,; echo "${values[*]}")
  echo "$joined"
}

# The same runs made alone, from the table rather than through the job file.
expected_summary=
for i in "${!runs[@]}"; do
  read -r seed density region image space rule generations <<<"${runs[$i]}"
  [[ $rule == /* ]] || rule="$scratch/job files/$rule"
  options=(--space="$space" --rule="$rule" --generations="$generations")
  [ "$seed" = - ] || options+=(--seed="$seed")
  [ "$density" = - ] || options+=(--random="$density")
  [ "$region" = - ] || options+=(--region="$region")
  [ "$image" = - ] || options+=(--image="${image/images\//$scratch/job files/images/}")
  run_alone "$scratch/alone/$((i + 1))" "${options[@]}" "${batch_options[@]}"
  [ -n "$expected_summary" ] ||
    expected_summary="run,seed,density,region,image,space,rule,generations,$(head -n 1 "$scratch/alone/1/stats.csv")"$'\n'
  expected_summary+="$((i + 1)),$(csv_values "${runs[$i]}"),$(tail -n 1 "$scratch/alone/$((i + 1))/stats.csv")"$'\n'
done

# The sweep, started from another folder with a relative results folder.
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
expect_status 0 "the sweep" "$sweep_scripts/sweep-parallel.sh" -j 4 "$jobs" "../sweep results" -- "${batch_options[@]}"
results="$scratch/sweep results"
for i in "${!runs[@]}"; do
  run=$(printf 'run-%04d' $((i + 1)))
  expect_same_file "$results/$run/stats.csv" "$scratch/alone/$((i + 1))/stats.csv"
  printf 'run,seed,density,region,image,space,rule,generations\n%s\n' "$((i + 1)),$(csv_values "${runs[$i]}")" >"$scratch/params.csv"
  expect_same_file "$results/$run/params.csv" "$scratch/params.csv"
done
printf '%s' "$expected_summary" >"$scratch/summary.csv"
expect_same_file "$results/summary.csv" "$scratch/summary.csv"
left=$(cd "$results" && ls -A | tr '\n' ' ')
[ "$left" = "joblog.txt run-0001 run-0002 run-0003 run-0004 run-0005 run-0006 run-0007 run-0008 summary.csv " ] ||
  fail "the results folder holds more or less than the runs: $left"
grep -q 'rings,ring_cells,cycle_start,cycle_period$' "$results/summary.csv" || fail "the options after -- did not reach the runs"
# Small spaces fall into cycles within their generations: the summary carries them.
grep -q ',[0-9][0-9]*,[0-9][0-9]*$' "$results/summary.csv" || fail "no run's cycle reached the summary"

# A run whose rule file is missing fails alone: the others are made, the
# summary leaves it out and says so, and the sweep's status is 1.
sed 's|rules/fountains     33|rules/missing       33|' "$jobs" >"$scratch/job files/faulty.txt"
expect_status 1 "a sweep with a failing run" "$sweep_scripts/sweep-parallel.sh" -j 4 "$scratch/job files/faulty.txt" "$scratch/faulty results" -- "${batch_options[@]}"
expect_message "the failed run" "run 6 (line 9 of $scratch/job files/faulty.txt) failed with status 1"
expect_message "the failed run" "$scratch/job files/rules/missing"
expect_message "the summary" "7 of 8 runs summarized."
[ -d "$scratch/faulty results/run-0006.failed" ] && [ ! -e "$scratch/faulty results/run-0006" ] || fail "the failed run's folder"
grep -qF "$scratch/job files/rules/missing" "$scratch/faulty results/run-0006.failed/stderr.txt" || fail "the failed run's messages were not kept"
grep -v '^6,' "$scratch/summary.csv" >"$scratch/summary-7.csv"
expect_same_file "$scratch/faulty results/summary.csv" "$scratch/summary-7.csv"
expect_status 1 "the summary of a sweep with a failed run" "$sweep_scripts/summarize.sh" "$scratch/job files/faulty.txt" "$scratch/faulty results" -
expect_same_file "$scratch/stdout.txt" "$scratch/summary-7.csv"

# Once the rule file is there, -r makes the failed run and only that one.
cp "$examples/fountains/rules" "$scratch/job files/rules/missing"
before=$(stat -c %i "$scratch/faulty results"/run-000[1-5] "$scratch/faulty results"/run-000[78])
expect_status 0 "the rerun of the failed run" "$sweep_scripts/sweep-parallel.sh" -r -j 4 "$scratch/job files/faulty.txt" "$scratch/faulty results" -- "${batch_options[@]}"
[ "$(stat -c %i "$scratch/faulty results"/run-000[1-5] "$scratch/faulty results"/run-000[78])" = "$before" ] ||
  fail "the rerun made again runs that had succeeded"
[ ! -e "$scratch/faulty results/run-0006.failed" ] || fail "the rerun left the failed run's folder"
expect_same_file "$scratch/faulty results/run-0006/stats.csv" "$scratch/alone/6/stats.csv"
sed 's|rules/fountains,33|rules/missing,33|' "$scratch/summary.csv" >"$scratch/summary-rerun.csv"
expect_same_file "$scratch/faulty results/summary.csv" "$scratch/summary-rerun.csv"

# Results of other values than the job file now holds are not summarized.
sed 's|^2  0.30|3  0.30|' "$jobs" >"$scratch/job files/changed.txt"
expect_status 1 "a stale run" "$sweep_scripts/summarize.sh" "$scratch/job files/changed.txt" "$results" "$scratch/stale.csv"
expect_message "a stale run" "run 2 (line 5 of $scratch/job files/changed.txt): $results/run-0002 was made from other values: 2,2,0.30"
[ "$(wc -l <"$scratch/stale.csv")" -eq 8 ] || fail "the summary of the runs that are not stale"

# Faulty job files and run numbers: status 1, the message naming the line,
# and no results folder made.
faults=(
  "seed colour|1 red|$scratch/job files/f.txt, line 1: unknown column \"colour\""
  "seed space seed|1 2 3|$scratch/job files/f.txt, line 1: column \"seed\" named twice"
  "seed space rule|1 8x8 r\n2 8x8|$scratch/job files/f.txt, line 3: 2 values for 3 columns"
  "# only commentary||$scratch/job files/f.txt: no line naming the columns"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r header lines message <<<"$fault"
  printf "$header\n$lines\n" >"$scratch/job files/f.txt"
  for script in count-runs.sh "run-one.sh" summarize.sh sweep-parallel.sh; do
    arguments=("$scratch/job files/f.txt")
    case $script in
      run-one.sh) arguments+=(1 "$scratch/never") ;;
      summarize.sh|sweep-parallel.sh) arguments+=("$scratch/never") ;;
    esac
    expect_status 1 "$script on a faulty job file" "$sweep_scripts/$script" "${arguments[@]}"
    expect_message "$script on a faulty job file" "kessarin-sweep: $message"
  done
done
for run in 0 9 x ""; do
  expect_status 1 "run number \"$run\"" "$sweep_scripts/run-one.sh" "$jobs" "$run" "$scratch/never"
  expect_message "run number \"$run\"" "kessarin-sweep: $jobs holds runs 1 to 8, not run $run"
done
expect_status 1 "a missing job file" "$sweep_scripts/run-one.sh" "$scratch/none.txt" 1 "$scratch/never"
expect_message "a missing job file" "kessarin-sweep: job file \"$scratch/none.txt\" cannot be read."
[ ! -e "$scratch/never" ] || fail "a faulty job file made a results folder"
# A run stopped by SIGTERM to its whole process group (as a scheduler ends a
# task at its time limit) keeps its making folder with the checkpoint, and
# run-one.sh again resumes it: the statistics of a run never stopped.
long_jobs="$scratch/job files/long.txt"
printf 'seed density space rule generations\n3 0.3 300x300 %s 200000\n' "$examples/rulekess" >"$long_jobs"
run_alone "$scratch/alone/long" --seed=3 --random=0.3 --space=300x300 --rule="$examples/rulekess" \
  --generations=200000 --every=500
setsid "$sweep_scripts/run-one.sh" "$long_jobs" 1 "$scratch/long" -- --every=500 --threads=1 2>"$scratch/stderr.txt" &
long_pid=$!
# Under way: the statistics file is opened once the run catches signals.
# The run takes seconds (about 2 on a fast machine), the signal comes a
# tenth of a second after it starts, so a loaded machine cannot let it end first.
for _ in $(seq 1500); do
  [ -e "$scratch/long/run-0001.making/stats.csv.partial" ] && break
  sleep 0.02
done
sleep 0.1
kill -TERM -- "-$long_pid"
status=0
wait "$long_pid" || status=$?
[ "$status" -eq 143 ] || fail "the stopped run ended with status $status, not 143"
[ -e "$scratch/long/run-0001.making/checkpoint.ckpt" ] || fail "the stopped run kept no checkpoint: $(ls -A "$scratch/long")"
[ ! -e "$scratch/long/run-0001" ] || fail "the stopped run has a results folder"
expect_status 0 "the resumed run" "$sweep_scripts/run-one.sh" "$long_jobs" 1 "$scratch/long" -- --every=500 --threads=1
expect_same_file "$scratch/long/run-0001/stats.csv" "$scratch/alone/long/stats.csv"
[ "$(ls -A "$scratch/long")" = run-0001 ] || fail "the resumed run left: $(ls -A "$scratch/long")"
[ ! -e "$scratch/long/run-0001/checkpoint.ckpt" ] || fail "the checkpoint stayed in the results"
echo "The sweep of eight runs, its faults and a stopped run resumed: passed."
