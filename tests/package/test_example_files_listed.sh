#!/usr/bin/env bash
# The list of installed examples (scripts/example-files.txt) is the list of
# files the repository tracks under examples/, no more and no fewer, so that
# a new example is installed and a file left there by a run is not.
# Skipped (77) outside a git checkout.
set -euo pipefail
cd "${KESSARIN_SOURCE_DIR:?the test needs KESSARIN_SOURCE_DIR}"
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "not a git checkout: skipped"; exit 77; }
differences=$(comm -3 <(grep -v '^#' scripts/example-files.txt | sort) \
  <(git ls-files examples | sed 's|^examples/||' | sort))
[ -z "$differences" ] || {
  echo "FAILED: scripts/example-files.txt and the tracked files of examples/ differ (left: only listed, right: only tracked):" >&2
  echo "$differences" >&2
  exit 1
}
echo "The installed examples are the tracked ones: passed."
