#!/usr/bin/env bash
# How scripts/check-readme.sh reads a README's commands (its --list, which
# runs nothing): comments and continuations, `#` inside quotes kept,
# sample blocks left alone, the skipped list applied; a block with no mark
# and a command running past its block refused; and the project's own
# README read without complaint.
set -euo pipefail
: "${KESSARIN_SOURCE_DIR:?the test needs KESSARIN_SOURCE_DIR}"
check=$KESSARIN_SOURCE_DIR/scripts/check-readme.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kessarin-readme-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=0
complain() {
    echo "FAILED: $*" >&2
    failed=1
}

# One README of every kind of line, and the list it must give.
cat >"$scratch/commands.md" <<'README'
Text with `inline` code is not a command.

```sh
make run     # a comment after the command
# a comment line

cd examples && ../build/kessarin \
    -time -pixel 1
seq 1 3 |
  cat
echo "a # b" 'c # d' x#y   # only the last is a comment
make test
```

```text
build/kessarin -this-is-a-sample
```

   ```bash
   printf '%s\n' indented
   ```
README
cat >"$scratch/commands.expected" <<'LIST'
run (line 4): make run
run (line 7): cd examples && ../build/kessarin -time -pixel 1
run (line 9): seq 1 3 | cat
run (line 11): echo "a # b" 'c # d' x#y
skipped (line 12): make test
run (line 20): printf '%s\n' indented
LIST
if bash "$check" --list "$scratch/commands.md" >"$scratch/commands.out" 2>&1; then
    diff -u "$scratch/commands.expected" "$scratch/commands.out" >&2 || complain "the commands read from a README"
else
    complain "--list on a good README: $(cat "$scratch/commands.out")"
fi

# READMEs that are refused, each with the words of its message.
refused=(
    $'```\nmake run\n```\n|a code block with no mark'
    $'```sh\nmake run \\\n```\n|goes on past the end of its block'
    $'```sh\nseq 3 |\n```\n|goes on past the end of its block'
    $'```sh\nmake run\n|the last code block has no end'
)
for case in "${refused[@]}"; do
    printf '%s' "${case%|*}" >"$scratch/refused.md"
    if bash "$check" --list "$scratch/refused.md" >"$scratch/refused.out" 2>&1; then
        complain "accepted: ${case%|*}"
    elif ! grep -qF "${case##*|}" "$scratch/refused.out"; then
        complain "refused without \"${case##*|}\": $(cat "$scratch/refused.out")"
    fi
done

bash "$check" --list >"$scratch/readme.out" 2>&1 || complain "the project's README: $(cat "$scratch/readme.out")"
exit "$failed"
