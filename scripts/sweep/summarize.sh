#!/usr/bin/env bash
# Joins the last row of every run's statistics with the run's parameters:
# one CSV row a run of the job file, headed "run,<the job file's columns>,
# <kessarin-batch's statistics columns>". Called at the end of a sweep
# (sweep-parallel.sh does; on Slurm, a job that depends on the array).
#
#   summarize.sh JOBFILE RESULTS [SUMMARY]
#
# SUMMARY is RESULTS/summary.csv unless given; - is standard output. The
# file is written whole or not at all (a temporary file renamed). A run that
# is missing, failed or stale is named on standard error and left out of the
# summary, and the status is then 1: the summary of the others is written.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/jobfile.sh"
begin_sweep_script "summarize.sh JOBFILE RESULTS [SUMMARY]" "$@"

[ $# -eq 2 ] || [ $# -eq 3 ] || usage
job_file=$1 results=$2 summary=${3:-$2/summary.csv}
[ -r "$job_file" ] && [ -f "$job_file" ] || { echo "kessarin-sweep: job file \"$job_file\" cannot be read." >&2; exit 1; }
runs=$(awk -v mode=all -f "$sweep_dir/jobfile.awk" "$job_file") || exit 1

# Paths go through the environment: awk's -v would read escapes in them.
summarize() {
  KESSARIN_SWEEP_RESULTS=$results KESSARIN_SWEEP_JOB_FILE=$job_file \
    awk -f "$sweep_dir/summarize.awk" <<<"$runs"
}

if [ "$summary" = - ]; then
  summarize
  exit
fi
temporary=$(mktemp "$summary.XXXXXX")
trap 'rm -f "$temporary"' EXIT
status=0
summarize >"$temporary" || status=$?
chmod 644 "$temporary"
mv "$temporary" "$summary"
trap - EXIT
exit $status
