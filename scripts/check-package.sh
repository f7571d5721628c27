#!/usr/bin/env bash
# Builds the Debian packages (make package): kessarin (the programs),
# libkessarin0 (the library) and libkessarin-dev (its header, pkg-config
# file, static archive and .so link) and python3-kessarin (the Python
# module), unpacks them with dpkg-deb -x into a
# scratch folder and tries what they hold from there, as a user would
# after installing them: the file lists, the declared dependencies, both
# programs on the installed examples, the man pages through man with no
# warning, examples/c/count.c built against the library through
# pkg-config, and the Python module imported from the unpacked tree. Run by make package-check and by continuous integration;
# needs no terminal and no standard input. Status 0 when everything holds,
# 1 with a line on standard error for every check that failed.
#
#   scripts/check-package.sh               build the packages, then check them
#   scripts/check-package.sh FILE.deb...   check the packages built already
#                                          (the programs' first)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(kessarin VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
major=${version%%.*}
if [ $# -ge 1 ]; then
    debs=()
    for file in "$@"; do debs+=("$(realpath "$file")"); done
else
    make package </dev/null
    arch=$(dpkg --print-architecture)
    debs=()
    for name in kessarin "libkessarin$major" libkessarin-dev python3-kessarin; do
        debs+=("$(realpath "build-package/${name}_${version}_$arch.deb")")
    done
fi
for file in "${debs[@]}"; do
    [ -f "$file" ] || { echo "check-package.sh: no package $file" >&2; exit 1; }
done
deb=${debs[0]}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
for file in "${debs[@]}"; do dpkg-deb -x "$file" "$root"; done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== $deb"
dpkg-deb -f "$deb" Package Version Architecture Section Depends

# The file list: what must be there, and nothing that must not (libraries,
# headers, tests, benchmarks).
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$scratch/files"
for path in /usr/bin/kessarin /usr/bin/kessarin-batch \
    /usr/share/doc/kessarin/README.md /usr/share/doc/kessarin/docs/ARCHITECTURE.md \
    /usr/share/doc/kessarin/docs/examples/default.png \
    /usr/share/man/man1/kessarin.1.gz /usr/share/man/man1/kessarin-batch.1.gz; do
    grep -qx "$path" "$scratch/files" || fail "the package lacks $path"
done
# The examples: exactly the files of scripts/example-files.txt, none
# missing and none beside them.
example_differences() {  # the package's file list
    comm -3 <(grep -v '^#' scripts/example-files.txt | sed 's|^|/usr/share/kessarin/examples/|' | sort) \
        <(grep '^/usr/share/kessarin/examples/.*[^/]$' "$1" | sort) |
        sed 's|^\t\(.*\)|the package holds \1, not in scripts/example-files.txt|; t; s|^\(/.*\)|the package lacks the example \1|'
}
while IFS= read -r difference; do fail "$difference"; done < <(example_differences "$scratch/files")
# The check itself, on the package rebuilt with a file planted among the
# examples and one taken away.
dpkg-deb -R "$deb" "$scratch/planted"
echo stray >"$scratch/planted/usr/share/kessarin/examples/planted.png"
rm "$scratch/planted/usr/share/kessarin/examples/rulekess"
dpkg-deb -Znone --root-owner-group -b "$scratch/planted" "$scratch/planted.deb" >/dev/null
dpkg-deb -c "$scratch/planted.deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$scratch/planted-files"
[ "$(example_differences "$scratch/planted-files" | sort | tr '\n' '|')" = \
  "the package holds /usr/share/kessarin/examples/planted.png, not in scripts/example-files.txt|the package lacks the example /usr/share/kessarin/examples/rulekess|" ] ||
    fail "the examples check misses a planted or a missing file: $(example_differences "$scratch/planted-files")"
unwanted=$(grep -E '\.(a|so[.0-9]*|h|cpp)$|^/usr/(include|lib)/|^/usr/bin/.' "$scratch/files" |
    grep -vxE '/usr/bin/kessarin(-batch)?' || true)
[ -z "$unwanted" ] || fail "the package holds files it should not:" $unwanted
for program in kessarin kessarin-batch; do
    file "$root/usr/bin/$program" | grep -q stripped && ! file "$root/usr/bin/$program" | grep -q 'not stripped' ||
        fail "/usr/bin/$program is not stripped"
done

# Dependencies: dpkg-shlibdeps's (libc6 for one), and the two libraries
# loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libpng16-16 libsdl2-2.0-0 plplot-driver-cairo 'libavcodec[0-9]+' 'libavformat[0-9]+' \
    'libavutil[0-9]+' 'libswscale[0-9]+'; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package: $depends"
done

# Runs an installed program in the examples folder: status, standard output
# and standard error into $scratch/out and $scratch/err.
examples="$root/usr/share/kessarin/examples"
run_installed() {
    local status=0
    (cd "$examples" && "$@") </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
    return $status
}

run_installed "$root/usr/bin/kessarin" -help || fail "kessarin -help ends with status $?"
grep -q '^kessarin \[-help/-h\]\[-time\]$' "$scratch/out" || fail "kessarin -help gives no usage text"

echo end >"$scratch/events"
GRX20DRV=memory GRX20EVENTS="$scratch/events" run_installed "$root/usr/bin/kessarin" -time ||
    fail "kessarin on the installed examples ends with status $?"
[ ! -s "$scratch/err" ] || fail "kessarin on the installed examples says: $(cat "$scratch/err")"

run_installed "$root/usr/bin/kessarin-batch" --version || fail "kessarin-batch --version ends with status $?"
[ "$(cat "$scratch/out")" = "kessarin-batch $(dpkg-deb -f "$deb" Version)" ] ||
    fail "kessarin-batch --version prints \"$(cat "$scratch/out")\""

# A short run on the installed examples, with a plot: PLplot's cairo
# driver must be found where the package's dependencies put it.
run_installed "$root/usr/bin/kessarin-batch" -q -n 4 --rings --stats "$scratch/stats.csv" \
    --plot "$scratch/plot.png" || fail "kessarin-batch on the installed examples ends with status $?: $(cat "$scratch/err")"
header=generation,changed,state0,state1,state2,state3,state4,state5,state6,state7,state8,rings,ring_cells
[ "$(head -n 1 "$scratch/stats.csv" 2>/dev/null)" = "$header" ] || fail "the batch run's CSV has no header"
rows=$(tail -n +2 "$scratch/stats.csv" 2>/dev/null | grep -cE '^[0-9]+(,[0-9]+){12}$' || true)
[ "$rows" = 5 ] || fail "the batch run's CSV has $rows rows of generations 0 to 4, not 5"
file "$scratch/plot.png" | grep -q 'PNG image data' || fail "the batch run wrote no PNG plot"

# A movie: FFmpeg's libraries, loaded at run time, must be those that the
# package's dependencies name.
run_installed "$root/usr/bin/kessarin-batch" -q -n 4 --movie "$scratch/movie.mp4" ||
    fail "kessarin-batch --movie ends with status $?: $(cat "$scratch/err")"
file "$scratch/movie.mp4" | grep -qi 'MP4' || fail "the batch run wrote no MP4 movie"

# MAN_DISABLE_SECCOMP: man-db's sandbox cannot start in some containers.
for page in kessarin.1.gz kessarin-batch.1.gz; do
    warnings=$(MANWIDTH=80 MANPAGER=cat MAN_DISABLE_SECCOMP=1 man --warnings -l "$root/usr/share/man/man1/$page" 2>&1 >/dev/null) ||
        fail "man cannot read $page"
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done

# The library's packages: their files, the development package's
# dependency on the library of the same version, and count.c built
# against the unpacked tree through pkg-config, its line equal to the
# batch tool's counts of generation 100.
package_files() {  # the package's files, one absolute path a line
    dpkg-deb -c "$1" | sed 's/ -> .*//' | awk '{ print $NF }' | sed 's|^\./|/|'
}
library_deb="" development_deb=""
for file in "${debs[@]}"; do
    case "$(dpkg-deb -f "$file" Package)" in
    "libkessarin$major") library_deb=$file ;;
    libkessarin-dev) development_deb=$file ;;
    esac
done
if [ -z "$library_deb" ] || [ -z "$development_deb" ]; then
    fail "no libkessarin$major or libkessarin-dev package among ${debs[*]}"
else
    dpkg-deb -f "$library_deb" Package Version Section Depends
    dpkg-deb -f "$development_deb" Package Version Section Depends
    package_files "$library_deb" >"$scratch/library-files"
    package_files "$development_deb" >"$scratch/development-files"
    for path in "/usr/lib/libkessarin.so.$version"; do
        grep -qx "$path" "$scratch/library-files" || fail "libkessarin$major lacks $path"
    done
    [ -L "$root/usr/lib/libkessarin.so.$major" ] || fail "libkessarin$major lacks the link libkessarin.so.$major"
    for path in /usr/include/kessarin/kessarin.h /usr/lib/pkgconfig/kessarin.pc /usr/lib/libkessarin.a \
        /usr/lib/libkessarin.so /usr/share/man/man3/kessarin.3.gz; do
        grep -qx "$path" "$scratch/development-files" || fail "libkessarin-dev lacks $path"
    done
    dpkg-deb -f "$development_deb" Depends | grep -qF "libkessarin$major (= $version)" ||
        fail "libkessarin-dev does not depend on libkessarin$major (= $version)"
    readelf -d "$root/usr/lib/libkessarin.so.$version" | grep -qF "[libkessarin.so.$major]" ||
        fail "the library's soname is not libkessarin.so.$major"
    exported=$(nm -D --defined-only "$root/usr/lib/libkessarin.so.$version" | awk '{ print $NF }' | grep -v '^kessarin_' || true)
    [ -z "$exported" ] || fail "the library exports more than the kessarin_ calls:" $exported
    # shellcheck disable=SC2046 # the flags are words
    if cc -o "$scratch/count" "$examples/c/count.c" \
        $(PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" pkg-config --cflags --libs kessarin) 2>"$scratch/err"; then
        LD_LIBRARY_PATH="$root/usr/lib" run_installed "$scratch/count" || fail "count.c ends with status $?"
        counts=$(cat "$scratch/out")
        run_installed "$root/usr/bin/kessarin-batch" -q -n 100 || fail "kessarin-batch -n 100 ends with status $?"
        expected=$(tail -n 1 "$scratch/out" | cut -d, -f3-11 | tr , ' ')
        [ -n "$counts" ] && [ "$counts" = "$expected" ] ||
            fail "count.c prints \"$counts\", the batch tool's counts are \"$expected\""
    else
        fail "count.c does not build against the package: $(cat "$scratch/err")"
    fi
    warnings=$(MANWIDTH=80 MANPAGER=cat MAN_DISABLE_SECCOMP=1 man --warnings -l "$root/usr/share/man/man3/kessarin.3.gz" 2>&1 >/dev/null) ||
        fail "man cannot read kessarin.3.gz"
    [ -z "$warnings" ] || fail "man warns about kessarin.3.gz: $warnings"
fi

# The Python module: where Debian's Python finds it, depending on the
# library, and imported from the unpacked tree by /usr/bin/python3 with
# nothing but PYTHONPATH (the extension finds the library by its run
# path), giving the batch tool's counts.
python_deb=""
for file in "${debs[@]}"; do
    [ "$(dpkg-deb -f "$file" Package)" != python3-kessarin ] || python_deb=$file
done
if [ -z "$python_deb" ]; then
    fail "no python3-kessarin package among ${debs[*]}"
else
    dpkg-deb -f "$python_deb" Package Version Section Depends
    package_files "$python_deb" >"$scratch/python-files"
    site=/usr/lib/python3/dist-packages/kessarin
    for path in $site/__init__.py $site/__init__.pyi $site/_errors.py $site/_state_colors.py $site/py.typed; do
        grep -qx "$path" "$scratch/python-files" || fail "python3-kessarin lacks $path"
    done
    grep -qE "^$site/_kessarin\.cpython-[0-9]+-.*\.so\$" "$scratch/python-files" ||
        fail "python3-kessarin lacks the extension $site/_kessarin.cpython-*.so"
    python_depends=$(dpkg-deb -f "$python_deb" Depends)
    for package in "libkessarin$major (= $version)" python3-numpy libc6; do
        grep -qF "$package" <<<"$python_depends" || fail "python3-kessarin does not depend on $package: $python_depends"
    done
    run_installed "$root/usr/bin/kessarin-batch" -q -n 100 || fail "kessarin-batch -n 100 ends with status $?"
    expected="$version $(tail -n 1 "$scratch/out" | cut -d, -f3-11 | tr , ' ')"
    if PYTHONPATH="$root/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 run_installed /usr/bin/python3 -c '
import kessarin
space = kessarin.Space(200, 200, "rulekess")
space.place("13-2.img")
space.step(100)
print(kessarin.__version__, " ".join(map(str, space.counts())))'; then
        [ "$(cat "$scratch/out")" = "$expected" ] ||
            fail "the installed module prints \"$(cat "$scratch/out")\", not \"$expected\""
    else
        fail "the installed module cannot be imported: $(cat "$scratch/err")"
    fi
fi

if [ $failures -gt 0 ]; then
    echo "check-package.sh: $failures checks failed" >&2
    exit 1
fi
echo "check-package.sh: the packages hold what they should, their programs run, C builds against the library and the Python module imports"
