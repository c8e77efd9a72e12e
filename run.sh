#!/usr/bin/env bash
# Builds TARN (when needed) and runs it. Arguments go to the program.
#
# When TARN.INI in the current directory names a Quake installation
# (a quakedir= line), TARN runs here on that installation. Otherwise it runs
# on the built-in demo data: a small game directory of our own models, made
# in build/demo.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" tarn tarn-tool tarn-make-demo >/dev/null
if [ -f TARN.INI ] && grep -qiE '^[[:space:]]*quakedir=.' TARN.INI; then
  exec "$here/build/tarn" "$@"
fi
echo "No Quake installation is configured here (TARN.INI has no quakedir line): using the demo data."
"$here/build/tarn-make-demo" "$here/build/demo" >/dev/null
cd "$here/build/demo"
exec "$here/build/tarn" "$@"
