#!/usr/bin/env bash
# The man pages against the programs, so that they cannot drift apart:
# - the options of each page's OPTIONS (the headings of its .TP items) are
#   exactly those of the program's own usage text (kessarin -help,
#   kessarin-batch --help), no more and no fewer;
# - every environment variable the code reads (getenv("NAME") under src/)
#   is an item of the ENVIRONMENT of the page of each program that reads it;
# - the pages' headers name the project's version (test_batch_command_line
#   checks kessarin-batch --version against it).
# With "render" as the argument it reads every page through man instead,
# which must print no warning (status 77, a skip, where man is missing).
#
# Environment: KESSARIN, KESSARIN_BATCH (the built programs),
# KESSARIN_SOURCE_DIR, KESSARIN_VERSION (the project's version).
set -euo pipefail

man_dir="$KESSARIN_SOURCE_DIR/docs/man"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if [ "${1:-}" = render ]; then
    command -v man >/dev/null || { echo "man is not installed (Debian: man-db)"; exit 77; }
    # MAN_DISABLE_SECCOMP: man-db's sandbox cannot start in some containers.
    for page in kessarin.1 kessarin-batch.1 kessarin.3; do
        warnings=$(MANWIDTH=80 MANPAGER=cat MAN_DISABLE_SECCOMP=1 man --warnings -l "$man_dir/$page" 2>&1 >/dev/null) ||
            fail "man cannot read $page"
        [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    done
    exit $((failures > 0))
fi

# The lines of a page's section NAME, roff escapes of hyphens and fonts
# and quotes taken out.
section_of() {
    sed -n "/^\\.SH \"\\{0,1\\}$2\"\\{0,1\\}\$/,/^\\.SH /p" "$man_dir/$1" |
        sed 's/\\-/-/g; s/\\f[BIRP]//g; s/"//g'
}

# The words that open the items of a section: the line after each .TP.
item_headings() {
    section_of "$1" "$2" | awk 'after_tp { print } { after_tp = ($0 == ".TP") }' | sed 's/^\.[A-Z]* //'
}

# Sorted, one a line: the options among the words on standard input.
options_in() {
    tr ' ,' '\n\n' | grep -E '^--?[a-z][a-z-]*$' | sort -u
}

# kessarin's usage text: [-help/-h][-time] ... one option a bracket; and
# GNU's --help and --version, which the usage text, kept as it was, leaves
# out.
kessarin_options=$({ "$KESSARIN" -help | tr '[]/' '   '; echo --help --version; } | options_in)
# kessarin-batch's --help: the first column of its option list.
batch_options=$("$KESSARIN_BATCH" --help | sed -n '/^Options:$/,/^$/p' | grep -oE '^  [^ ]+' | options_in)
[ -n "$kessarin_options" ] && [ -n "$batch_options" ] || fail "no options found in the usage texts"

compare_options() {  # page, the program's options
    local documented
    documented=$(item_headings "$1" OPTIONS | options_in)
    local missing extra
    missing=$(comm -23 <(echo "$2") <(echo "$documented"))
    extra=$(comm -13 <(echo "$2") <(echo "$documented"))
    [ -z "$missing" ] || fail "$1 lacks the options:" $missing
    [ -z "$extra" ] || fail "$1 has options the program does not know:" $extra
}
compare_options kessarin.1 "$kessarin_options"
compare_options kessarin-batch.1 "$batch_options"

# The variables read under the given folders of src/, one a line.
variables_read() {
    local folders=()
    for folder in "$@"; do folders+=("$KESSARIN_SOURCE_DIR/src/$folder"); done
    grep -rhoE 'getenv\("[A-Za-z0-9_]+"\)' "${folders[@]}" | sed 's/getenv("//; s/")//' | sort -u
}
engine=(rules space images system)
compare_variables() {  # page, variables
    local documented
    documented=$(item_headings "$1" ENVIRONMENT | sort -u)
    for variable in $2; do
        grep -qx "$variable" <<<"$documented" || fail "$1 lacks the environment variable $variable"
    done
}
compare_variables kessarin.1 "$(variables_read "${engine[@]}" window display)"
compare_variables kessarin-batch.1 "$(variables_read "${engine[@]}" batch)"

for page in kessarin.1 kessarin-batch.1 kessarin.3; do
    header=$(grep -m 1 '^\.TH ' "$man_dir/$page")
    grep -qF "\"kessarin $KESSARIN_VERSION\"" <<<"$header" ||
        fail "$page's header names another version than $KESSARIN_VERSION: $header"
done
section_of kessarin-batch.1 OPTIONS | grep -F "kessarin-batch $KESSARIN_VERSION" >/dev/null ||
    fail "kessarin-batch.1 gives another text of --version than \"kessarin-batch $KESSARIN_VERSION\""

exit $((failures > 0))
