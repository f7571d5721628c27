# Reads a sweep's job file and checks all of it: the first line that is not
# blank or a comment names the columns, every later one is a run. Called by
# jobfile.sh and summarize.sh, never by hand. Modes:
#   mode=count        prints the number of runs
#   mode=line run=N   prints the column names, the values of run N and the
#                     job file's own line number of run N, a line each
#   mode=all          prints the column names, then a line for every run:
#                     its number, its job file line number and its values
# Names and values on a line are separated by tabs (no value holds a blank).
# A fault in the file is written to standard error with its line number, the
# status is 1, and whatever was printed before it is to be thrown away.

# The column names and the kessarin-batch option each one stands for.
BEGIN {
  option["seed"] = "--seed"; option["density"] = "--random"
  option["region"] = "--region"; option["space"] = "--space"
  option["rule"] = "--rule"; option["image"] = "--image"
  option["begin"] = "--begin"; option["generations"] = "--generations"
  option["every"] = "--every"
  columns = 0; runs = 0; fault = 0
}

function complain(text) {
  printf "kessarin-sweep: %s, line %d: %s\n", FILENAME, FNR, text > "/dev/stderr"
  fault = 1
  exit 1
}

function join_fields(first,    i, joined) {
  joined = first
  for (i = 1; i <= NF; i++) joined = joined (joined == "" && i == 1 ? "" : "\t") $i
  return joined
}

/^[ \t]*(#|$)/ { next }

columns == 0 {
  for (i = 1; i <= NF; i++) {
    if (!($i in option))
      complain("unknown column \"" $i "\" (known: seed density region space rule image begin generations every)")
    if ($i in seen) complain("column \"" $i "\" named twice")
    seen[$i] = 1
  }
  columns = NF
  names = join_fields("")
  if (mode == "all") print names
  next
}

{
  if (NF != columns) complain(sprintf("%d value%s for %d columns", NF, NF == 1 ? "" : "s", columns))
  runs++
  if (mode == "all") print join_fields(runs "\t" FNR)
  if (mode == "line" && runs == run + 0) {
    wanted = join_fields("")
    wanted_line = FNR
  }
}

END {
  if (fault) exit 1
  if (columns == 0) {
    printf "kessarin-sweep: %s: no line naming the columns\n", FILENAME > "/dev/stderr"
    exit 1
  }
  if (mode == "count") print runs
  if (mode != "line") exit 0
  if (run !~ /^[0-9]+$/ || run + 0 < 1 || run + 0 > runs) {
    printf "kessarin-sweep: %s holds %s, not run %s\n", FILENAME,
      (runs == 0 ? "no runs" : runs == 1 ? "run 1 only" : "runs 1 to " runs), run > "/dev/stderr"
    exit 1
  }
  print names
  print wanted
  print wanted_line
}
