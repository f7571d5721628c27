#!/usr/bin/env bash
# A sweep as a Slurm job array: array task N makes run N of the job file
# through run-one.sh, so the array's range is the job file's runs:
#
#   sbatch --array=1-$(scripts/sweep/count-runs.sh JOBS) scripts/sweep/sweep.sbatch [-f] JOBS RESULTS [-- KESSARIN_BATCH_OPTIONS...]
#
# A task whose run is finished in RESULTS already keeps it (run-one.sh), so
# that a requeued or resubmitted array makes only what is missing; -f makes
# the runs again, replacing their folders.
# Submit it from the top of the repository, or set KESSARIN_SWEEP_DIR to
# this folder (Slurm runs a copy of this script, so it cannot find its
# neighbours by its own path). The job file, RESULTS and kessarin-batch must
# be at the same paths on every node. kessarin-batch gets
# --threads=$SLURM_CPUS_PER_TASK (1 unless --cpus-per-task asks for more),
# so that a run keeps to what Slurm gave it. The summary is one more job,
# after the array:
#
#   sbatch --dependency=afterany:ARRAY_JOB_ID --wrap "scripts/sweep/summarize.sh JOBS RESULTS"
#
# A task that meets its time limit or is pre-empted goes on where it
# stopped: two minutes before the limit Slurm sends this script SIGUSR1
# (--signal), which requeues the task; Slurm then ends it with SIGTERM,
# kessarin-batch writes its checkpoint and ends, and the task, started
# again (--requeue also lets a pre-empted task be requeued), resumes the
# run from the checkpoint in its making folder (run-one.sh).
#
#SBATCH --job-name=kessarin-sweep
#SBATCH --output=kessarin-sweep-%A_%a.out
#SBATCH --cpus-per-task=1
#SBATCH --signal=B:USR1@120
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

sweep_dir=${KESSARIN_SWEEP_DIR:-${SLURM_SUBMIT_DIR:-.}/scripts/sweep}
[ -x "$sweep_dir/run-one.sh" ] || {
  echo "kessarin-sweep: no run-one.sh in \"$sweep_dir\": submit from the top of the repository or set KESSARIN_SWEEP_DIR." >&2
  exit 1
}
[ -n "${SLURM_ARRAY_TASK_ID:-}" ] || {
  echo "kessarin-sweep: not an array task: submit with sbatch --array=1-RUNS." >&2
  exit 1
}
source "$sweep_dir/jobfile.sh"
usage_line="sbatch --array=1-RUNS sweep.sbatch [-f] JOBFILE RESULTS [-- KESSARIN_BATCH_OPTIONS...]"
replace=()
if [ "${1:-}" = -f ]; then
  replace=(-f)
  shift
fi
[ $# -ge 2 ] || usage
job_file=$1 results=$2
shift 2
read_batch_options "$@"
echo "kessarin-sweep: run $SLURM_ARRAY_TASK_ID of $job_file on $(hostname) (job ${SLURM_ARRAY_JOB_ID:-?}_$SLURM_ARRAY_TASK_ID)"
# The run in the background, so that the signal's trap runs at once.
trap 'echo "kessarin-sweep: the time limit is near: task requeued, to resume from its checkpoint."
      scontrol requeue "$SLURM_JOB_ID"' USR1
"$sweep_dir/run-one.sh" "${replace[@]}" "$job_file" "$SLURM_ARRAY_TASK_ID" "$results" -- \
  "--threads=${SLURM_CPUS_PER_TASK:-1}" "${batch_options[@]}" &
run_pid=$!
status=0
while :; do
  wait "$run_pid" && status=0 || status=$?
  kill -0 "$run_pid" 2>/dev/null || break  # a trap ended the wait, not the run
done
exit $status
