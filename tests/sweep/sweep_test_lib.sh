# Shared by the sweep tests (sourced): the temporary folder that each test
# removes at its end, checks that end the test with a message, and the run
# of kessarin-batch made alone that every sweep result is compared with.
#
# The test's CTest registration sets KESSARIN_BATCH (the tool under test)
# and KESSARIN_SOURCE_DIR (the repository).
set -euo pipefail
: "${KESSARIN_BATCH:?the test needs KESSARIN_BATCH}" "${KESSARIN_SOURCE_DIR:?the test needs KESSARIN_SOURCE_DIR}"
export KESSARIN_BATCH
sweep_scripts=$KESSARIN_SOURCE_DIR/scripts/sweep
examples=$KESSARIN_SOURCE_DIR/examples

# Cleanup steps run in the order added, when the test ends in any way.
cleanup_steps=()
run_cleanup() {
  local step
  for step in "${cleanup_steps[@]}"; do eval "$step" || true; done
}
trap run_cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The test's temporary folder; GNU parallel keeps its own files under HOME,
# so HOME points inside it too and nothing is left in the real one.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kessarin-sweep-test.XXXXXX")
cleanup_steps+=('rm -rf "$scratch"')
mkdir "$scratch/home"
export HOME=$scratch/home

# Ends the test with a message naming what was wrong.
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs a command that must end with status $1, its standard error kept in
# $scratch/stderr.txt; $2 is what the check is about.
expect_status() {
  local wanted=$1 what=$2 status=0
  shift 2
  "$@" >"$scratch/stdout.txt" 2>"$scratch/stderr.txt" || status=$?
  [ "$status" -eq "$wanted" ] || {
    cat "$scratch/stderr.txt" >&2
    fail "$what: status $status, not $wanted: $*"
  }
}

# Fails unless $scratch/stderr.txt holds the text $2 ($1 says what for).
expect_message() {
  grep -qF -- "$2" "$scratch/stderr.txt" || {
    cat "$scratch/stderr.txt" >&2
    fail "$1: no message \"$2\""
  }
}

# Runs kessarin-batch alone, on one thread, in the new folder $1, with the
# options after it and --stats=stats.csv: the result a sweep's run must
# give byte for byte.
run_alone() {
  local folder=$1
  shift
  mkdir -p "$folder"
  (cd "$folder" && "$KESSARIN_BATCH" "$@" --threads=1 --quiet --stats=stats.csv) ||
    fail "the run made alone failed: $*"
}

# Fails unless the files $1 and $2 are equal byte for byte.
expect_same_file() {
  cmp -s "$1" "$2" || { diff "$1" "$2" | head -20 >&2 || true; fail "$1 differs from $2"; }
}
