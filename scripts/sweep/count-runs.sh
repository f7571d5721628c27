#!/usr/bin/env bash
# Prints the number of runs in a sweep's job file, after checking the whole
# file: the upper end of a Slurm array (sbatch --array=1-N sweep.sbatch).
#
#   count-runs.sh JOBFILE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/jobfile.sh"
begin_sweep_script "count-runs.sh JOBFILE" "$@"
[ $# -eq 1 ] || usage
count_job_runs "$1"
