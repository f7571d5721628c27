#!/usr/bin/env bash
# Runs every command of the README's shell code blocks as a reader would
# type it, and fails when one of them fails.
#
#   scripts/check-readme.sh [README]          (after make test; CI runs it)
#   scripts/check-readme.sh --list [README]   the commands found, run nothing
#
# A code block marked sh, bash or shell holds commands; one marked text,
# csv or anything else holds sample outputs and file listings and is not
# run; a block with no mark at all stops the check, so that no command can
# hide in one. In a command block, `#` starts a comment, a line that ends in
# `\`, `|`, `&&` or `||` goes on in the next line, and each command starts
# at the top of the repository (a `cd` holds for its own line only).
#
# The commands run in a scratch copy of the working tree (its tracked and
# untracked files, as they are now), built there first with make build and
# make batch, so that what they write stays out of the working tree and
# out of build/: the check leaves `git status --porcelain` as it found it,
# and make test's build folder as it was. Each runs under bash with
# pipefail, on the memory driver (GRX20DRV=memory) with an event script
# that ends at once, standard input from /dev/null and a time limit, and
# fails on a status other than 0 or on "Press any key." in its output
# (which follows a rejected option or a space too large for the screen;
# the program's fatal messages end it with status 1). A command with sudo
# is never run (list it), and DESTDIR points into the scratch folder, so
# that a make install lands there and not on the machine.
#
# Commands that cannot run here are listed in skipped_commands below, each
# with its reason. A README command that is neither run nor listed cannot
# slip past: every command is run unless listed exactly, and a listed
# command that the README no longer has stops the check too.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
list_only=0
if [ "${1:-}" = --list ]; then
    list_only=1
    shift
fi
readme=$(realpath "${1:-$root/README.md}")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Seconds a command may take: the sweeps take a few, make run builds
# nothing new after the scratch build.
command_seconds=600

# The commands not run, exactly as the README has them (continuation lines
# joined, comments dropped, runs of blanks as one). A line that starts with
# blanks is the reason of the commands above it.
skipped_commands() {
    cat <<'EOF'
make test
    the whole test suite: CI runs it in the step before this check
make bench ARGS="--benchmark_filter='step|copy' --benchmark_repetitions=3"
make bench ARGS="--benchmark_filter='default_example|busy_region|on_team' --benchmark_repetitions=3"
make bench ARGS=--benchmark_filter=ring_marks
bench/bench-main-loop.sh
bench/bench-threads.sh
BASE=/path/to/other/kessarin bench/bench-long-run.sh
BASE=/path/to/other/kessarin-batch bench/bench-cycles.sh
BASE=/path/to/other/kessarin bench/bench-time-counter.sh
bench/bench-window.sh
bench/bench-memory.sh
bench/bench-drawing.sh
bench/bench-startup.sh
bench/bench-python.sh
build/bench/kessarin_bench_drawing
    a benchmark: minutes of measuring, on the build of make test (the
    benchmark program is not built without the tests' libraries)
scripts/sweep/sweep-parallel.sh -j 8 -S 8/alice@node1,8/node2,: jobs.txt /shared/results -- --rings
seq 1 "$(scripts/sweep/count-runs.sh jobs.txt)" | parallel --quote --sshlogin 8/alice@node1,8/node2,: --env KESSARIN_BATCH "$PWD/scripts/sweep/run-one.sh" "$PWD/jobs.txt" {} /shared/results -- --threads=1 --rings
    a sweep over ssh to other machines (node1, node2) with a shared folder
n=$(scripts/sweep/count-runs.sh scripts/sweep/example.jobs)
array=$(sbatch --parsable --array=1-"$n" --cpus-per-task=4 scripts/sweep/sweep.sbatch scripts/sweep/example.jobs "$PWD/results" -- --rings --every=50)
sbatch --dependency=afterany:"$array" --wrap "scripts/sweep/summarize.sh scripts/sweep/example.jobs $PWD/results"
n=$(scripts/sweep/count-runs.sh jobs.txt)
array=$(sbatch --parsable --array=1-"$n" --cpus-per-task=4 scripts/sweep/sweep.sbatch jobs.txt "$PWD/results" -- --rings --every=10)
sbatch --dependency=afterany:"$array" --wrap "scripts/sweep/summarize.sh jobs.txt $PWD/results"
    a Slurm job array on a real cluster, with the example's and the user's
    job file; the
    sweep_slurm test runs the same submission on a Slurm of its own
cd examples && cc c/count.c $(pkg-config --cflags --libs kessarin) -o /tmp/count && /tmp/count
    needs the library installed on the machine (make install as root);
    the installed_library test builds and runs count.c against an
    installed tree, and make package-check against the unpacked package
make package
make package-check
    the Debian package: built, unpacked and tried by make package-check,
    the last step of CI
sudo apt install ./build-package/kessarin_0.2.0_amd64.deb
    installs the package onto the machine itself
cd /usr/share/kessarin/examples && kessarin -time
kessarin -time -rule /usr/share/kessarin/examples/parity/rules -image /usr/share/kessarin/examples/parity/pattern.img
cd /usr/share/kessarin/examples && kessarin-batch -n 300 --every 100 --rings --stats -
man kessarin; man kessarin-batch
    needs the package installed; make package-check runs the same from
    the unpacked package
(cd build && ctest -j 4 --output-on-failure)
    the whole test suite again: make test ran it in the step before
make web-serve
make web-serve PORT=8000
    a web server that runs until it is stopped; the page's tests start
    the same server on a free port and stop it (make test)
make web-bench
    a benchmark: minutes in Chromium beside the batch tool
EOF
}

fail() {
    echo "check-readme.sh: $*" >&2
    exit 1
}

# Blanks squeezed, leading and trailing blanks dropped: the form in which
# commands are compared with the list.
squeeze() {
    local text
    text=$(tr -s ' \t' '  ' <<<"$1")
    text=${text# }
    printf '%s' "${text% }"
}

# Prints the line without its comment (from a `#` at the line's start or
# after a blank, outside quotes, to the end) and without trailing blanks.
strip_comment() {
    local line=$1 quote='' previous=' ' i c
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [ -n "$quote" ]; then
            if [ "$c" = "$quote" ]; then
                quote=''
            elif [ "$c" = '\' ] && [ "$quote" = '"' ]; then
                i=$((i + 1))
            fi
        elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
            quote=$c
        elif [ "$c" = '\' ]; then
            i=$((i + 1))
        elif [ "$c" = '#' ] && [[ $previous == [[:blank:]] ]]; then
            line=${line:0:i}
            break
        fi
        previous=$c
    done
    printf '%s' "${line%"${line##*[![:blank:]]}"}"
}

# Writes the README's commands, each as "LINE<TAB>COMMAND" with its
# continuation lines joined. Ends the check on a block with no mark or a
# command that goes on past the end of its block.
extract_commands() {
    local number=0 in_block=0 commands=0 indent='' pending='' start=0 line info
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        if [[ $line =~ ^([[:blank:]]*)\`\`\`(.*)$ ]]; then
            if ((in_block)); then
                [ -z "$pending" ] || fail "$readme line $start: the command goes on past the end of its block"
                in_block=0
                continue
            fi
            in_block=1
            indent=${BASH_REMATCH[1]}
            info=$(squeeze "${BASH_REMATCH[2]}")
            case "$info" in
                sh | bash | shell) commands=1 ;;
                '') fail "$readme line $number: a code block with no mark: sh for commands, text or csv for the rest" ;;
                *) commands=0 ;;
            esac
            continue
        fi
        ((in_block && commands)) || continue
        line=$(strip_comment "${line#"$indent"}")
        [ -n "$(squeeze "$line")" ] || continue
        if [ -z "$pending" ]; then
            start=$number
            pending=$line
        else
            pending="$pending ${line#"${line%%[![:blank:]]*}"}"
        fi
        if [[ $pending == *\\ ]]; then
            pending=${pending%\\}
            pending=${pending%"${pending##*[![:blank:]]}"}
        elif [[ $pending != *'|' && $pending != *'&&' ]]; then
            printf '%s\t%s\n' "$start" "$pending"
            pending=''
        fi
    done <"$readme"
    ((!in_block)) || fail "$readme: the last code block has no end"
}

# Reads skipped_commands into skip_reason[COMMAND]; a command with no
# reason ends the check.
declare -A skip_reason=()
read_skipped() {
    local line command group=() reason=0
    while IFS= read -r line; do
        if [[ $line == [[:blank:]]* ]]; then
            reason=1
            for command in "${group[@]}"; do
                skip_reason[$command]="${skip_reason[$command]:-}${skip_reason[$command]:+ }$(squeeze "$line")"
            done
        else
            ((!reason)) || group=()
            reason=0
            group+=("$(squeeze "$line")")
        fi
    done < <(skipped_commands)
    ((reason)) || fail "the skipped command \"${group[-1]}\" has no reason"
}

# Copies the working tree's tracked and untracked files (not the ignored
# ones, such as the build folders) as they are now, into the folder given.
copy_working_tree() {
    local target=$1 file
    mkdir -p "$target"
    # sort -u: a file in the middle of a merge is listed once a side.
    git -C "$root" ls-files -z --cached --others --exclude-standard | sort -zu |
        while IFS= read -r -d '' file; do
            if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then printf '%s\0' "$file"; fi
        done |
        (cd "$root" && xargs -0 cp -P --parents -t "$target")
}

read_skipped
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kessarin-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
extract_commands >"$scratch/commands"
if ((list_only)); then
    while IFS=$'\t' read -r line command; do
        what=run
        [ -z "${skip_reason[$(squeeze "$command")]+listed}" ] || what=skipped
        printf '%s (line %s): %s\n' "$what" "$line" "$command"
    done <"$scratch/commands"
    exit 0
fi
status_before=$(git -C "$root" status --porcelain)
tree=$scratch/tree
copy_working_tree "$tree"
printf 'end\n' >"$scratch/end"
# A setting of the caller's would change what make run does.
unset BUILD_DIR ARGS

echo "check-readme.sh: building the program and the batch tool in a scratch copy ($tree)"
if ! make -C "$tree" build batch JOBS="$jobs" </dev/null >"$scratch/build.log" 2>&1; then
    tail -n 30 "$scratch/build.log" >&2
    fail "the scratch copy does not build"
fi

declare -A listed_and_found=()
failures=()
while IFS=$'\t' read -r line command; do
    key=$(squeeze "$command")
    if [ -n "${skip_reason[$key]+listed}" ]; then
        listed_and_found[$key]=1
        echo "skipped (line $line): $command"
        echo "    ${skip_reason[$key]}"
        continue
    fi
    if [[ " $key " == *' sudo '* ]]; then
        failures+=("line $line, not run, as it works as root on the machine itself: $command")
        continue
    fi
    echo "run (line $line): $command"
    if (cd "$tree" && GRX20DRV=memory GRX20EVENTS="$scratch/end" DESTDIR="$scratch/installed" \
            timeout "$command_seconds" bash -o pipefail -c "$command") </dev/null >"$scratch/output" 2>&1; then
        status=0
    else
        status=$?
    fi
    if [ "$status" -ne 0 ] || grep -q 'Press any key\.' "$scratch/output"; then
        tail -n 40 "$scratch/output" | sed 's/^/    | /'
        what="status $status"
        [ "$status" -ne 0 ] || what='"Press any key."'
        failures+=("line $line, $what: $command")
    fi
done <"$scratch/commands"

while IFS= read -r key; do
    [ -n "${listed_and_found[$key]:-}" ] || failures+=("listed as skipped, but not in the README: $key")
done < <(printf '%s\n' "${!skip_reason[@]}" | sort)
[ "$(git -C "$root" status --porcelain)" = "$status_before" ] ||
    failures+=("the working tree changed: git status --porcelain differs from before the check")

if [ ${#failures[@]} -gt 0 ]; then
    printf 'check-readme.sh: %s\n' "${failures[@]}" >&2
    echo "check-readme.sh: a command that cannot run here goes into skipped_commands in $0, with its reason" >&2
    exit 1
fi
echo "check-readme.sh: every command of $readme ran or is listed as skipped"
