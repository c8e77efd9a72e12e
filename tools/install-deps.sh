#!/usr/bin/env bash
# Makes sure the Debian packages TARN builds with are installed: as root it
# installs what is missing, otherwise it prints the apt-get line and stops.
# With --fuzz (or TARN_FUZZ_DEPS=1) it also brings clang 14 and its runtime
# libraries, which only the fuzzing tree needs (tools/fuzz.sh); the normal
# build stays on g++. With --measure (or TARN_MEASURE_DEPS=1) it also
# brings the X server and pointer tools that tools/measure_cpu.sh drives.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libsdl2-image-dev libgif-dev
  desktop-file-utils libxml2-utils man-db dpkg-dev file)
if [ "${1:-}" = --fuzz ] || [ "${TARN_FUZZ_DEPS:-}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${1:-}" = --measure ] || [ "${TARN_MEASURE_DEPS:-}" = 1 ]; then
  packages+=(xvfb xdotool x11-utils)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" </dev/null
else
  echo "TARN needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
