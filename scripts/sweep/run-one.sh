#!/usr/bin/env bash
# Makes one run of a sweep: run RUN of the job file JOBFILE (see jobfile.sh
# for its format), with kessarin-batch, into the folder RESULTS/run-RRRR.
# GNU parallel (sweep-parallel.sh) and Slurm array tasks (sweep.sbatch) call
# it once a run; it is just as good by hand, to make or remake one run.
#
#   run-one.sh [-f] JOBFILE RUN RESULTS [-- KESSARIN_BATCH_OPTIONS...]
#
#   -f   replace the run's folder when it holds a finished run already
#
# The run's folder holds params.csv (the run number and the job file's
# values), stats.csv (kessarin-batch's statistics, a row every sample),
# command.txt (the command, for making the run again by hand), stderr.txt,
# and run.txt (the host, the start, the seconds taken, the status and, in a
# Slurm array, the array task). Options after -- go to kessarin-batch after
# the job file's own; kessarin-batch runs inside the run's folder, so that
# relative names of --save, --png and --plot land there. The folder appears
# whole or not at all: the run is made in RESULTS/run-RRRR.making beside it
# and renamed when it succeeds. A failed run leaves RESULTS/run-RRRR.failed
# instead, its message is written to standard error, and the status is
# kessarin-batch's. kessarin-batch keeps a checkpoint in the making folder
# (--checkpoint, written when a signal ends it, as a scheduler's time limit
# or pre-emption does): a run stopped so keeps that folder, and the next
# run-one.sh of the same run goes on from the checkpoint (--resume).
#
# A run is never made twice by mistake: when its folder holds the same run
# finished (the same job file values and options), it is kept and the
# status is 0, so that an interrupted sweep goes on where it stopped; when
# the folder holds anything else, it is kept too, with a message and status
# 1. Only -f replaces it. RUN is read as a decimal number, leading zeros
# and all (010 is run 10).
#
# SIGTERM, SIGINT or SIGHUP stop kessarin-batch too, and the status is 128 +
# the signal; the unfinished run's making folder stays when kessarin-batch
# wrote its checkpoint (and run-one.sh resumes it), and is thrown away
# otherwise.
#
# kessarin-batch is $KESSARIN_BATCH when set, else the one on PATH, else the
# one in this repository's build/ folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/jobfile.sh"
begin_sweep_script "run-one.sh [-f] JOBFILE RUN RESULTS [-- KESSARIN_BATCH_OPTIONS...]" "$@"
replace=0
if [ "${1:-}" = -f ]; then
  replace=1
  shift
fi
[ $# -ge 3 ] || usage
job_file=$1 run=$(decimal_run_number "$2") results=$3
shift 3
read_batch_options "$@"

read_job_run "$job_file" "$run"
make_job_options "$job_file"

batch=${KESSARIN_BATCH:-}
if [ -z "$batch" ]; then
  batch=$(command -v kessarin-batch || echo "$sweep_dir/../../build/kessarin-batch")
fi
[ -x "$batch" ] || { echo "kessarin-sweep: kessarin-batch not found at \"$batch\" (set KESSARIN_BATCH)." >&2; exit 1; }

mkdir -p "$results"
folder=$(run_folder "$results" "$run")
params=$(write_csv_row run "${job_names[@]}"; write_csv_row "$run" "${job_values[@]}")
checkpoint=checkpoint.ckpt
# kessarin-batch keeps no checkpoint of a run that looks for cycles.
checkpoint_options=(--checkpoint="$checkpoint" --resume)
for option in "${batch_options[@]}"; do
  case $option in --find-cycles | --until-cycle) checkpoint_options=() ;; esac
done
command=("$batch" "${job_options[@]}" "${batch_options[@]}" --stats=stats.csv --quiet "${checkpoint_options[@]}")
command_text=$(printf '%q ' "${command[@]}" | sed 's/ $//')

# A folder of this run that is there already: kept unless -f.
if [ $replace -eq 0 ] && [ -e "$folder" ]; then
  if is_finished_run "$folder" "$params" "$command_text"; then
    echo "kessarin-sweep: run $run is finished in $folder: kept (-f makes it again)." >&2
    exit 0
  fi
  echo "kessarin-sweep: $folder holds something other than run $run of $job_file as asked: kept (-f replaces it)." >&2
  exit 1
fi

work="$folder.making"
# A making folder without a checkpoint is what an earlier run left when it
# was killed before one: it starts again.
[ -e "$work/$checkpoint" ] || rm -rf "$work"
mkdir -p "$work"
trap '[ -e "$work/$checkpoint" ] || rm -rf "$work"' EXIT
# A signal stops the run too and waits for it to end: its making folder
# stays when kessarin-batch wrote a checkpoint, and goes otherwise.
running=0
stop_run() {
  trap - TERM INT HUP
  if [ $running -eq 1 ] && [ -n "${!:-}" ]; then
    kill -TERM "$!" 2>/dev/null || true
    wait "$!" || true
  fi
  exit "$1"
}
trap 'stop_run 143' TERM
trap 'stop_run 130' INT
trap 'stop_run 129' HUP

printf '%s\n' "$params" >"$work/params.csv"
printf '%s\n' "$command_text" >"$work/command.txt"

started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
start_seconds=$SECONDS
status=0
# In the background, so that a signal reaches this script at once (bash
# runs a trap only after the command in the foreground has ended).
running=1
(cd "$work" && exec "${command[@]}" </dev/null >/dev/null 2>stderr.txt) &
wait "$!" || status=$?
running=0
{
  echo "host: $(hostname)"
  echo "started: $started"
  echo "seconds: $((SECONDS - start_seconds))"
  echo "status: $status"
  [ -z "${SLURM_ARRAY_JOB_ID:-}" ] || echo "slurm job: ${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID:-}"
} >"$work/run.txt"
if [ $status -eq 0 ] && [ ! -s "$work/stats.csv" ]; then
  echo "kessarin-batch wrote no statistics." >>"$work/stderr.txt"
  status=1
fi

if [ $status -gt 128 ] && [ -e "$work/$checkpoint" ]; then
  echo "kessarin-sweep: run $run was stopped by a signal; its checkpoint is in \"$work\", and run-one.sh resumes it." >&2
  exit $status
fi
trap '' TERM INT HUP  # the folder is put in place whole
rm -rf "$folder" "$folder.failed"
if [ $status -eq 0 ]; then
  mv "$work" "$folder"
else
  mv "$work" "$folder.failed"
  {
    echo "kessarin-sweep: run $run (line $job_file_line of $job_file) failed with status $status:"
    sed 's/^/  /' "$folder.failed/stderr.txt"
  } >&2
fi
trap - EXIT
exit $status
