# What the benchmark scripts share (sourced, not run): the median of the
# figures of several rounds, the events file of a run of the default
# example, and the wall-clock time of one whole run of the program on the
# memory driver.

# Reads numbers, one a line, and prints their median (the upper one of the
# middle two when there is an even number of them).
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Writes into file $2 the events of a run of GENERATIONS ($1) generations
# with drawing off: "key v" turns drawing off, "right" resumes, and every
# generation then takes one request: GENERATIONS - 1 idle ones, and the
# last generation's request reaches "end".
write_run_events() {
  printf 'key v\nright\nidle %d\nend\n' "$(($1 - 1))" >"$2"
}

# Prints the wall-clock microseconds of the program $1 run in examples/ (so
# that it finds the default rule and image) on the memory driver with the
# events file $2, no standard input; the arguments after $2 go to the
# program. Called from the top of the repository.
time_example_run_us() {
  local binary=$1 events=$2 start end
  shift 2
  start=$(date +%s%N)
  (cd examples && GRX20DRV=memory GRX20EVENTS="$events" "$binary" "$@" </dev/null)
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
