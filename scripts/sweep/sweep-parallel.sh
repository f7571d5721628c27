#!/usr/bin/env bash
# A sweep with GNU parallel: every run of the job file through run-one.sh,
# as many at once as asked, then the summary (summarize.sh).
#
#   sweep-parallel.sh [-j JOBS] [-S LOGINS] [-r] [-f] JOBFILE RESULTS [-- KESSARIN_BATCH_OPTIONS...]
#
#   -j JOBS    runs at once on each machine (default: the cores this process
#              may run on)
#   -S LOGINS  GNU parallel's --sshlogin: run on these machines too, for
#              example 8/alice@node1,8/node2,: (":" is this machine). The
#              repository, kessarin-batch, the job file and RESULTS must sit
#              at the same paths on every machine (a shared file system).
#   -r         make only the runs that have not succeeded yet (GNU parallel's
#              --resume-failed over the job log RESULTS/joblog.txt)
#   -f         make every run again, replacing the folders of finished runs
#
# Runs finished already in RESULTS by the same job file values and options
# are kept (run-one.sh skips them), so a sweep that was stopped goes on
# where it stopped when started again; a run whose folder holds something
# else fails with a message and its folder is kept.
#
# Each run of kessarin-batch gets --threads=1, the cores divided by JOBS
# when that is more, unless the options after -- set --threads. The status
# is 0 when every run succeeded and the summary is whole, else 1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/jobfile.sh"
begin_sweep_script "sweep-parallel.sh [-j JOBS] [-S LOGINS] [-r] [-f] JOBFILE RESULTS [-- KESSARIN_BATCH_OPTIONS...]" "$@"
cores=$(nproc)
jobs=$cores
logins=()
resume=()
replace=()
while getopts j:S:rf option; do
  case $option in
    j) [[ $OPTARG =~ ^[1-9][0-9]*$ ]] || usage; jobs=$OPTARG ;;
    S) logins=(--sshlogin "$OPTARG") ;;
    r) resume=(--resume-failed) ;;
    f) replace=(-f) ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
job_file=$(realpath -m -- "$1") results=$2
shift 2
read_batch_options "$@"
threads_given=0
for option in "${batch_options[@]}"; do
  case $option in -t|-t*|--threads|--threads=*) threads_given=1 ;; esac
done
if [ $threads_given -eq 0 ]; then
  threads=$((cores / jobs))
  batch_options+=("--threads=$((threads > 0 ? threads : 1))")
fi

runs=$(count_job_runs "$job_file") || exit 1
mkdir -p "$results"
results=$(realpath "$results")
# GNU parallel would put the run's number or other values in place of
# {}, {#}, {.} and the like wherever they stand in its command.
for word in "$sweep_dir" "$job_file" "$results" "${batch_options[@]}"; do
  [[ $word != *{*}* ]] || {
    echo "kessarin-sweep: \"$word\" holds braces, which GNU parallel would replace: give it without { }." >&2
    exit 1
  }
done
# A remote machine is told where kessarin-batch is when this one was.
[ -n "${KESSARIN_BATCH:-}" ] && [ ${#logins[@]} -gt 0 ] && logins+=(--env KESSARIN_BATCH)
progress=()
[ -t 2 ] && progress=(--bar)

status=0
seq 1 "$runs" | parallel --quote --jobs "$jobs" "${logins[@]}" "${resume[@]}" "${progress[@]}" \
    --joblog "$results/joblog.txt" \
    "$sweep_dir/run-one.sh" "${replace[@]}" "$job_file" {} "$results" -- "${batch_options[@]}" || status=1
"$sweep_dir/summarize.sh" "$job_file" "$results" || status=1
exit $status
