#!/usr/bin/env bash
# Makes sure the Debian packages TARN builds with are installed: as root it
# installs what is missing, otherwise it prints the apt-get line and stops.
# With --fuzz (or TARN_FUZZ_DEPS=1) it also brings clang 14 and its runtime
# libraries, which only the fuzzing tree needs (tools/fuzz.sh); the normal
# build stays on g++. With --measure (or TARN_MEASURE_DEPS=1) it also
# brings the X server and pointer tools that tools/measure_cpu.sh drives.
# Then, where npm is there, the Khronos glTF validator goes into
# build-tools/ of the checkout (the glTF export test runs it, and is skipped
# without it).
set -euo pipefail
gltf_validator() {
  local here
  here="$(cd "$(dirname "$0")/.." && pwd)"
  [ -f "$here/build-tools/node_modules/gltf-validator/index.js" ] && return 0
  command -v npm >/dev/null || return 0
  npm install --no-save --no-audit --no-fund --silent --prefix "$here/build-tools" gltf-validator@2.0.0-dev.3.10 \
    </dev/null >/dev/null || echo "note: npm could not install gltf-validator; its test will be skipped" >&2
}
gltf_validator
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libsdl2-image-dev libgif-dev
  desktop-file-utils libxml2-utils man-db dpkg-dev file xvfb xdotool xclip)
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
