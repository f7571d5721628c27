#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing kessarin
# need, and only those that are missing. Runs apt-get through sudo when the
# caller is not root. Called by the Makefile before every build.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libpng-dev
          xvfb xdotool x11-apps imagemagick clang-14 libclang-rt-14-dev util-linux time
          # the batch tool: its option parser, and the plotting library with its PNG device
          libcli11-dev
          libplplot-dev
          plplot-driver-cairo
          parallel   # GNU parallel: sweeps of kessarin-batch runs across cores and machines
          slurm-wlm  # Slurm: sweeps as job arrays; the sweep test starts a Slurm of its own
          munge      # Slurm's authentication daemon, started by the same test
          )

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
