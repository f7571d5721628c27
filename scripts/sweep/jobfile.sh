# The job file of a sweep, shared by the sweep scripts (sourced, not run).
#
# A job file is plain text. Blank lines and lines starting with # are
# comments. The first other line names the columns; every line after it is
# one run of kessarin-batch, its values separated by blanks, so no value
# holds a blank. Runs are numbered from 1 in the order of the file; that
# number is what GNU parallel and a Slurm array task hand to run-one.sh.
#
#   seed  density  space   rule
#   1     0.25     64x64   ../../examples/rulekess
#
# Each column stands for an option of kessarin-batch (density for --random,
# every other name for the option of the same name): seed, density, region,
# space, rule, image, begin, generations, every. A value of - leaves its
# option out, so that the run takes kessarin-batch's default. The rule and
# image paths are taken relative to the job file's folder, so that a sweep
# gives the same runs from whichever folder, machine or scheduler it starts.

sweep_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Prints the number of runs in job file $1 after checking the whole file.
# A fault in the file is written to standard error and the status is 1; as
# callers take the number through a command substitution, they add || exit 1.
count_job_runs() {
  [ -r "$1" ] && [ -f "$1" ] || { echo "kessarin-sweep: job file \"$1\" cannot be read." >&2; return 1; }
  awk -v mode=count -f "$sweep_dir/jobfile.awk" "$1"
}

# Reads run $2 of job file $1 into the arrays job_names and job_values and
# the job file's own line number into job_file_line; ends the calling script
# with a message and status 1 where the file or the run number is wrong.
read_job_run() {
  [ -r "$1" ] && [ -f "$1" ] || { echo "kessarin-sweep: job file \"$1\" cannot be read." >&2; exit 1; }
  local parsed
  parsed=$(awk -v mode=line -v run="$2" -f "$sweep_dir/jobfile.awk" "$1") || exit 1
  local names values
  { IFS= read -r names; IFS= read -r values; IFS= read -r job_file_line; } <<<"$parsed"
  IFS=$'\t' read -r -a job_names <<<"$names"
  IFS=$'\t' read -r -a job_values <<<"$values"
}

# Turns the run read by read_job_run into kessarin-batch options in the
# array job_options, every one as --option=value so that no value is ever
# taken for an option of its own. $1 is the job file, whose folder relative
# rule and image paths are taken from.
make_job_options() {
  local base i name value path paths
  base=$(cd "$(dirname "$1")" && pwd)
  job_options=()
  for i in "${!job_names[@]}"; do
    name=${job_names[$i]}
    value=${job_values[$i]}
    [ "$value" != - ] || continue
    case $name in
      density) name=random ;;
      rule) [[ $value == /* ]] || value=$base/$value ;;
      image)
        paths=()
        IFS=, read -r -a paths <<<"$value"
        value=
        for path in "${paths[@]}"; do
          [[ $path == /* ]] || path=$base/$path
          value+=${value:+,}$path
        done ;;
    esac
    job_options+=("--$name=$value")
  done
}

# Writes its arguments as one CSV row: a field holding a comma, a double
# quote or a line break is quoted, with its double quotes doubled.
write_csv_row() {
  local field row= separator=
  for field in "$@"; do
    if [[ $field == *[,\"$'\n'$'\r']* ]]; then
      field=\"${field//\"/\"\"}\"
    fi
    row+=$separator$field
    separator=,
  done
  printf '%s\n' "$row"
}

# Prints the run number $1 as a decimal number without leading zeros (010
# is 10, not octal 8), or as it is when it is no number at all, for
# jobfile.awk to refuse.
decimal_run_number() {
  if [[ $1 =~ ^0*([0-9]+)$ ]]; then
    printf '%s\n' "${BASH_REMATCH[1]}"
  else
    printf '%s\n' "$1"
  fi
}

# What a run's command does, for comparing runs: the command text $1 (as
# command.txt holds it) without the tool's path and --threads, neither of
# which changes the results.
run_settings() {
  sed -E 's/^([^ \\]|\\.)+//; s/ --threads=([^ \\]|\\.)*//g' <<<"$1"
}

# True when the folder $1 holds a finished run made from the parameters $2
# (params.csv's text) with the command $3 (command.txt's text), as far as
# run_settings tells commands apart.
is_finished_run() {
  [ -f "$1/run.txt" ] && [ -f "$1/params.csv" ] && [ -f "$1/command.txt" ] && [ -s "$1/stats.csv" ] &&
    grep -qx 'status: 0' "$1/run.txt" &&
    [ "$(cat "$1/params.csv")" = "$2" ] &&
    [ "$(run_settings "$(cat "$1/command.txt")")" = "$(run_settings "$3")" ]
}

# The folder of run $2's results under the results folder $1.
run_folder() {
  printf '%s/run-%04d' "$1" "$2"
}

# Prints the comment at the head of the script $1 (its help text) without
# the comment marks; called for -h and --help.
print_script_help() {
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$1"
}

# Called first by every sweep script with its usage line and its own
# arguments: -h or --help prints the script's help (print_script_help) and
# ends it with status 0; otherwise the line is kept for usage.
begin_sweep_script() {
  usage_line=$1
  case ${2:-} in -h|--help) print_script_help "$0"; exit 0 ;; esac
}

# Writes "usage: " and the script's usage line to standard error and ends
# the script with status 2: a wrong command line.
usage() {
  echo "usage: $usage_line" >&2
  exit 2
}

# Called with what follows a script's own arguments: nothing, or "--" and
# the options to hand to kessarin-batch. Sets the array batch_options to
# those options; calls usage (which ends the script) when something other
# than "--" comes first.
read_batch_options() {
  batch_options=()
  [ $# -gt 0 ] || return 0
  [ "$1" = -- ] || usage
  shift
  batch_options=("$@")
}
