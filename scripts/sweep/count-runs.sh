#!/usr/bin/env bash
# Prints the number of runs in a sweep's job file, after checking the whole
# file: the upper end of a Slurm array (sbatch --array=1-N sweep.sbatch).
#
#   count-runs.sh JOBFILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/jobfile.sh"
case ${1:-} in -h|--help) print_script_help "$0"; exit 0 ;; esac
[ $# -eq 1 ] || { echo "usage: count-runs.sh JOBFILE" >&2; exit 2; }
count_job_runs "$1"
