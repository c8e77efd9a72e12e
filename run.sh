#!/usr/bin/env bash
# Builds TARN (when needed) and runs it. Arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" tarn tarn-tool >/dev/null
exec "$here/build/tarn" "$@"
