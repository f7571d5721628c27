#!/usr/bin/env bash
# Installs the Debian packages that kessarin needs, and only those that
# are missing, by group:
#   program  building and running the simulator (make run)
#   batch    the batch tool kessarin-batch, on top of program
#   python   the Python module kessarin (make python), on top of program
#   test     the test suite and the benchmarks, on top of program, batch
#            and python (make test)
#   fuzz     the fuzz targets, on top of program (make fuzz-smoke)
#   package  the Debian package and its check, on top of program, batch
#            and python (make package, make package-check)
#   web      the page in the browser and its tests in Chromium (make web,
#            make web-test; make test installs it with test)
# Groups are named as arguments, program when none is. Runs apt-get
# through sudo when the caller is not root. Called by the Makefile before
# every build, with the groups that build needs.
#
#   scripts/setup-debian.sh              what the program needs
#   scripts/setup-debian.sh test fuzz    and what the tests and fuzzers need
set -euo pipefail

# One package a line, with what it is for.
program_packages=(
    cmake             # configures the build
    make              # the Makefile's commands
    g++               # the C++20 compiler
    pkg-config        # CMake asks it for the batch tool's PLplot, in every build
    libsdl2-dev       # SDL2's headers, and the library the window driver loads
    libx11-dev        # X's headers: the window driver asks which keys are held
    libpng-dev        # PNG shots, and the batch tool's pictures
)
batch_packages=(
    libcli11-dev      # the batch tool's option parser
    libplplot-dev     # the batch tool's plots
    plplot-driver-cairo  # PLplot's cairo devices, which draw those plots
    zlib1g-dev        # deflated cells in checkpoints and the movie's kept frames
    libavcodec-dev    # FFmpeg's encoders (libx264, libvpx-vp9, gif): the batch tool's --movie
    libavformat-dev   # FFmpeg's MP4, WebM and GIF muxers
    libavutil-dev     # FFmpeg's frames and options
    libswscale-dev    # FFmpeg's colour conversion, RGB to the encoders' YUV
)
python_packages=(
    python3-dev       # Python's headers, for the module's extension
    pybind11-dev      # pybind11's headers and CMake files
    python3-pybind11  # the same for Python, which CMake asks for its version
    python3-numpy     # the module's cells are numpy arrays
)
test_packages=(
    python3-pytest    # runs the Python tests (the module's, the ring search's)
    python3-matplotlib  # the example notebook's and the ring search's plots
    python3-nbclient  # runs the example notebook in the tests
    python3-ipykernel # the notebook's kernel

    libgtest-dev      # GoogleTest: the unit tests
    libbenchmark-dev  # Google Benchmark: bench/
    libsimde-dev      # SIMDe: the AVX-512 loops' test on any processor (tests/simde/)
    xvfb              # an X server without a screen, for the window test
    xdotool           # clicks and keys in that window
    openbox           # a window manager, for the window test that saves under one
    wmctrl            # maximises that window under the window manager
    x11-utils         # xprop: asks the window manager whether the window is maximised
    x11-apps          # xwd: its screenshots
    imagemagick       # convert: screenshots to PPM
    util-linux        # prlimit and unshare: runs under limits, tmpfs mounts
    time              # GNU time: peak memory in bench/bench-memory.sh
    parallel          # GNU parallel: the sweep test's runs across cores
    slurm-wlm         # Slurm: the sweep test starts a one-node Slurm of its own
    munge             # Slurm's authentication daemon, started by the same test
    man-db            # man: the man pages' reading test
    ffmpeg            # ffmpeg and ffprobe: the movie test decodes the batch tool's movies
    gcc               # cc: the test of the installed library builds examples/c/count.c
)
fuzz_packages=(
    clang-14          # libFuzzer targets
    libclang-rt-14-dev  # the fuzzer and sanitizer runtimes
    libcli11-dev      # the batch tool's option parser, for its command-line fuzz target
)

package_packages=(
    dpkg-dev          # dpkg-shlibdeps: the package's library dependencies
    file              # tells dpkg-shlibdeps and the package check what a file is
    man-db            # man: the package check reads the installed man pages
    gcc               # cc: the package check builds examples/c/count.c against the library
    binutils          # readelf and nm: the package check looks at the library's soname and symbols
)
web_packages=(
    emscripten        # compiles the engine to WebAssembly for the page
    node-acorn        # the JavaScript parser that emscripten's tools run on node
    nodejs            # runs emscripten's tools and the page's tests
    chromium          # the browser that the page's tests drive (through playwright-core)
    python3           # web/serve.py, the page's server
)

packages=("${program_packages[@]}")
for group in "$@"; do
    case "$group" in
        program) ;;
        batch) packages+=("${batch_packages[@]}") ;;
        python) packages+=("${python_packages[@]}") ;;
        test) packages+=("${batch_packages[@]}" "${python_packages[@]}" "${test_packages[@]}") ;;
        fuzz) packages+=("${fuzz_packages[@]}") ;;
        package) packages+=("${batch_packages[@]}" "${python_packages[@]}" "${package_packages[@]}") ;;
        web) packages+=("${web_packages[@]}")
            # npm comes with some builds of node; Debian's is a package of its own.
            command -v npm >/dev/null 2>&1 || packages+=(npm) ;;
        *) echo "setup-debian.sh: unknown group \"$group\" (program, batch, python, test, fuzz, package or web)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
run_as_root=()
[ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
