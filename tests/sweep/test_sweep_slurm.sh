#!/usr/bin/env bash
# The sweep as a Slurm job array, on a single-node Slurm that the test
# starts itself: munged, slurmctld and slurmd with every key, socket, state,
# spool, log and PID file in the test's temporary folder and ports of their
# own. The array of four runs goes through sbatch --wait as the README says,
# each task's run is compared byte for byte with the same run made alone,
# each task's output is checked, and the summary job that depends on the
# array joins them. All daemons are stopped by their PIDs at the end, also
# when the test fails; where they cannot start, the test says so and skips.
source "$(dirname "${BASH_SOURCE[0]}")/sweep_test_lib.sh"

skip() {
  echo "Skipped: $*"
  exit 77
}
for program in munged slurmctld slurmd sbatch sinfo; do
  command -v "$program" >/dev/null || skip "$program is not installed."
done

slurm=$scratch/slurm
mkdir -p "$slurm/state" "$slurm/spool"
# munged wants its socket's folder open to all (execute) and private files.
chmod 755 "$scratch" "$slurm"

# Stops the daemon whose PID is in $1: SIGTERM, then SIGKILL after ten
# seconds. Only ever the daemons this test started.
stop_daemon() {
  local pid=$1 tries
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Starts a daemon in the foreground of a background job, its output in
# $slurm/$1.out, and has it stopped at the end of the test (before the
# temporary folder goes, which comes first in the cleanup order, so the
# stops are put in front of it).
start_daemon() {
  local name=$1
  shift
  "$@" </dev/null >"$slurm/$name.out" 2>&1 &
  local pid=$!
  cleanup_steps=("stop_daemon $pid" "${cleanup_steps[@]}")
  daemons+=("$pid")
}
daemons=()

# Skips the test where one of the daemons has ended already.
expect_daemons_running() {
  local pid
  for pid in "${daemons[@]}"; do
    kill -0 "$pid" 2>/dev/null || { show_logs; skip "a daemon of the test's own Slurm ended: $1"; }
  done
}

# Shows what a daemon wrote, for the test's log.
show_logs() {
  local file
  for file in "$slurm"/*.out "$slurm"/*.log; do
    [ -s "$file" ] || continue
    echo "--- $file" >&2
    tail -n 15 "$file" >&2
  done
}

# Two free TCP ports in a row for slurmctld and slurmd, from a random start:
# a port is free when nothing answers on it.
port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for ((tries = 0; tries < 50; tries++)); do
  port=$((20000 + RANDOM % 30000))
  port_answers "$port" || port_answers $((port + 1)) || break
done

# munged with its own key, socket, PID, log and seed files. It refuses a
# socket in a folder that not everyone may pass through: under a private
# TMPDIR (mktemp -d makes its folder 0700) the socket gets a folder of its
# own in /tmp, removed at the end like the rest.
socket_folder=$slurm
folder=$slurm
while [ "$folder" != / ]; do
  [ "$(( $(stat -c '%a' "$folder") % 2 ))" -eq 1 ] || break
  folder=$(dirname "$folder")
done
if [ "$folder" != / ]; then
  socket_folder=$(mktemp -d /tmp/kessarin-munge.XXXXXX)
  cleanup_steps+=('rm -rf "$socket_folder"')
  chmod 755 "$socket_folder"
fi
if command -v mungekey >/dev/null; then
  mungekey --create --keyfile="$slurm/munge.key" >/dev/null 2>&1 || skip "mungekey cannot make a key."
else
  head -c 1024 /dev/urandom >"$slurm/munge.key"
fi
chmod 600 "$slurm/munge.key"
start_daemon munged munged --foreground --key-file="$slurm/munge.key" --socket="$socket_folder/munge.socket" \
  --pid-file="$slurm/munged.pid" --log-file="$slurm/munged.log" --seed-file="$slurm/munged.seed"
for ((tries = 0; tries < 50; tries++)); do
  [ -S "$socket_folder/munge.socket" ] && break
  expect_daemons_running "munged did not start."
  sleep 0.1
done
[ -S "$socket_folder/munge.socket" ] || { show_logs; skip "munged did not start."; }

# slurm.conf for this host alone, with its real CPUs and memory as slurmd
# itself reports them.
node=$(slurmd -C 2>/dev/null | head -n 1)
[[ $node == NodeName=* ]] || skip "slurmd -C does not describe this node."
host=${node#NodeName=}
host=${host%% *}
cat >"$slurm/slurm.conf" <<CONF
ClusterName=kessarin-sweep-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$socket_folder/munge.socket
CredType=cred/munge
SlurmUser=$(id -un)
SlurmdUser=root
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/slurmctld.log
SlurmdLogFile=$slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=sweep Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$slurm/slurm.conf
start_daemon slurmctld slurmctld -D
start_daemon slurmd slurmd -D

# Up when the node is idle; 30 seconds at most.
state=
for ((tries = 0; tries < 150; tries++)); do
  state=$(sinfo --noheader --nodes="$host" --format=%t 2>/dev/null || true)
  [ "$state" = idle ] && break
  expect_daemons_running "slurmctld or slurmd did not start."
  sleep 0.2
done
[ "$state" = idle ] || { show_logs; skip "the test's own Slurm did not come up (node state \"$state\")."; }

# Four runs, on the two rule sets and sizes that differ, two CPUs a task.
mkdir "$scratch/sweep"
runs=(
  "3  0.40  40x30  $examples/rulekess       30"
  "4  0.40  40x30  $examples/rulekess       30"
  "5  0.15  24x24  $examples/parity/rules   17"
  "6  0.90  50x20  $examples/fountains/rules 12"
)
jobs=$scratch/sweep/jobs.txt
{ echo "seed density space rule generations"; printf '%s\n' "${runs[@]}"; } >"$jobs"
for i in "${!runs[@]}"; do
  read -r seed density space rule generations <<<"${runs[$i]}"
  run_alone "$scratch/alone/$((i + 1))" --seed="$seed" --random="$density" --space="$space" \
    --rule="$rule" --generations="$generations" --every=4
done

# The README's recipe, submitted from the top of the repository.
cd "$KESSARIN_SOURCE_DIR"
count=$(scripts/sweep/count-runs.sh "$jobs")
[ "$count" -eq 4 ] || fail "count-runs.sh counted $count runs, not 4"
expect_status 0 "the array" sbatch --wait --parsable --array=1-"$count" --cpus-per-task=2 \
  --output="$scratch/task-%A_%a.out" scripts/sweep/sweep.sbatch "$jobs" "$scratch/results" -- --every=4
array=$(head -n 1 "$scratch/stdout.txt")
array=${array%%;*}
[[ $array =~ ^[0-9]+$ ]] || fail "sbatch gave no job ID: $array"
for i in "${!runs[@]}"; do
  run=$((i + 1))
  folder=$(printf '%s/results/run-%04d' "$scratch" "$run")
  expect_same_file "$folder/stats.csv" "$scratch/alone/$run/stats.csv"
  grep -q -- '--threads=2 --every=4' "$folder/command.txt" || fail "task $run did not keep to its two CPUs: $(cat "$folder/command.txt")"
  grep -qxF "slurm job: ${array}_$run" "$folder/run.txt" || fail "run $run was not made by task $run: $(cat "$folder/run.txt")"
  output=$scratch/task-${array}_$run.out
  [ -f "$output" ] || fail "task $run wrote no output"
  grep -qxF "kessarin-sweep: run $run of $jobs on $host (job ${array}_$run)" "$output" ||
    fail "task $run's output: $(cat "$output")"
  [ "$(wc -l <"$output")" -eq 1 ] || fail "task $run's output holds more than its line: $(cat "$output")"
done

# The summary as one more job, after the array.
expect_status 0 "the summary job" sbatch --wait --dependency=afterany:"$array" \
  --output="$scratch/summary.out" --wrap "scripts/sweep/summarize.sh $jobs $scratch/results"
{
  echo "run,seed,density,space,rule,generations,$(head -n 1 "$scratch/alone/1/stats.csv")"
  for i in "${!runs[@]}"; do
    echo "$((i + 1)),$(tr -s ' ' , <<<"${runs[$i]}"),$(tail -n 1 "$scratch/alone/$((i + 1))/stats.csv")"
  done
} >"$scratch/summary.csv"
expect_same_file "$scratch/results/summary.csv" "$scratch/summary.csv"
echo "The Slurm array of four runs and its summary: passed."
