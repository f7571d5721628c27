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

# Starts a virtual X server (Xvfb) of the size $1 (WIDTHxHEIGHT) on a
# display it picks itself, exports DISPLAY for it and keeps its pid in
# x_server, for the caller to stop.
start_virtual_x() {
  local display
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  x_server=$!
  read -r -t 10 display <&3
  exec 3>&-
  export DISPLAY=":$display"
}

# Runs the program $1 in a real window on the default example, with the
# environment as the caller set it and the arguments after $3: types the
# keys $3 (blank-separated, may be empty), resumes the run with a real
# right click, lets it run $2 seconds and stops it with a real "s", whose
# prompt tells the time reached. Sets window_generations to that time and
# window_nanoseconds to the time between the click and the key (globals,
# so that the caller's trap sees window_program, the program's pid while
# it runs). Its files go into the folder $work.
count_window_generations() {
  local binary=$1 seconds=$2 keys=$3 window start end key X Y
  shift 3
  rm -f "$work/input" "$work/error"
  mkfifo "$work/input"
  (cd examples && exec env GRX20DRV=sdl "$binary" "$@" <"$work/input" 2>"$work/error") &
  window_program=$!
  exec 4>"$work/input"  # keeps the program's standard input open until the answer
  window=$(timeout 20 xdotool search --sync --name '^kessarin$' | head -1)
  xdotool windowfocus --sync "$window"
  for key in $keys; do xdotool key "$key"; done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 50)) $((Y + 50))
  sleep 0.5
  start=$(date +%s%N)
  xdotool click 3
  sleep "$seconds"
  xdotool key s
  end=$(date +%s%N)
  for _ in $(seq 100); do grep -q 'time=' "$work/error" && break; sleep 0.05; done
  printf '\nk' >&4
  exec 4>&-
  window_generations=$(sed -n 's/.*time=\([0-9]*\).*/\1/p' "$work/error" | head -1)
  window_nanoseconds=$((end - start))
  kill "$window_program" 2>/dev/null || true
  wait "$window_program" 2>/dev/null || true
  window_program=
}
