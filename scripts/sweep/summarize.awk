# The summary of a sweep, called by summarize.sh: reads the runs of the job
# file as jobfile.awk's mode=all prints them, and for every run the folder
# results/run-RRRR that run-one.sh made. Prints a CSV of one row a run: the
# run number, the job file's values and the last row of the run's
# statistics. The two paths come from the environment,
# KESSARIN_SWEEP_RESULTS and KESSARIN_SWEEP_JOB_FILE. A run with no folder,
# a failed one, one made from other values than the job file now holds (a
# stale folder of an earlier sweep) and one whose statistics differ in their
# columns from the first run's are left out, each with a message on
# standard error, and the status is then 1.

function quote(field) {
  if (field ~ /[,"]/) {
    gsub(/"/, "\"\"", field)
    field = "\"" field "\""
  }
  return field
}

function complain(text) {
  printf "kessarin-sweep: run %d (line %d of %s): %s\n", $1, $2, job_file, text > "/dev/stderr"
  faults++
}

BEGIN {
  FS = "\t"; faults = 0; written = 0
  results = ENVIRON["KESSARIN_SWEEP_RESULTS"]; job_file = ENVIRON["KESSARIN_SWEEP_JOB_FILE"]
}

NR == 1 {
  params_header = "run"
  for (i = 1; i <= NF; i++) params_header = params_header "," quote($i)
  next
}

{
  folder = sprintf("%s/run-%04d", results, $1)
  params_row = $1
  for (i = 3; i <= NF; i++) params_row = params_row "," quote($i)

  if ((getline header < (folder "/params.csv")) <= 0) {
    if ((getline header < (folder ".failed/stderr.txt")) >= 0) {
      close(folder ".failed/stderr.txt")
      complain("failed; its messages are in " folder ".failed/stderr.txt")
    } else {
      complain("no results in " folder)
    }
    next
  }
  row = ""
  getline row < (folder "/params.csv")
  close(folder "/params.csv")
  if (header != params_header || row != params_row) {
    complain(folder " was made from other values: " row)
    next
  }

  stats = folder "/stats.csv"
  stats_header = ""; last = ""
  if ((getline stats_header < stats) > 0)
    while ((getline line < stats) > 0) last = line
  close(stats)
  if (last == "") {
    complain("no statistics in " stats)
    next
  }
  if (written == 0) {
    first_header = stats_header
    print params_header "," stats_header
  } else if (stats_header != first_header) {
    complain("its statistics have other columns than the first run's: " stats_header)
    next
  }
  print params_row "," last
  written++
}

END {
  if (faults > 0) {
    printf "kessarin-sweep: %d of %d runs summarized.\n", written, NR - 1 > "/dev/stderr"
    exit 1
  }
}
