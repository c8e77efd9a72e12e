#!/usr/bin/env bash
# The share of a core TARN uses on a real X server: Xvfb at 1024 x 768,
# 8 seconds in each of four scenes, read from /proc/PID/stat (user and
# system time) after the scene has settled:
#   bare desktop        no model open
#   paused model window a model window whose playback is stopped
#   tooltip shown       the pointer resting on a menu button, its tooltip up
#   four panes playing  a maximised model window playing in four panes
# Needs Xvfb, xdotool and xdpyinfo (tools/install-deps.sh --measure installs
# them). Usage:
#   tools/measure_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-8}"
settle=3
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "measure_cpu: $tool is missing" >&2; exit 1; }
done
[ -x "$build/tarn" ] && [ -x "$build/tarn-make-demo" ] || { echo "measure_cpu: build tarn and tarn-make-demo in $build first" >&2; exit 1; }

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
xvfb_pid=""
tarn_pid=""
finish() {
  [ -n "$tarn_pid" ] && kill "$tarn_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$build/tarn-make-demo" "$work/demo" >/dev/null
model="$(grep '^defaultmodel=' "$work/demo/TARN.INI" | cut -d= -f2)"
quakedir="$(grep '^quakedir=' "$work/demo/TARN.INI" | cut -d= -f2)"
ticks_per_second="$(getconf CLK_TCK)"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# start_tarn NAME SETTINGS...: TARN in a folder and home of its own, with
# those settings lines; waits until its window shows.
start_tarn() {
  local dir="$work/$1"; shift
  mkdir -p "$dir/home"
  { echo "quakedir=$quakedir"; echo "vidmode=3"; printf '%s\n' "$@"; } > "$dir/TARN.INI"
  (cd "$dir" && HOME="$dir/home" exec "$build/tarn" </dev/null >"$dir/out.txt" 2>&1) &
  tarn_pid=$!
  for _ in $(seq 100); do xdotool search --name '^TARN$' >/dev/null 2>&1 && break; sleep 0.1; done
  window="$(xdotool search --name '^TARN$' | head -1)"
  sleep 1
}

stop_tarn() {
  kill "$tarn_pid" 2>/dev/null || true
  wait "$tarn_pid" 2>/dev/null || true
  tarn_pid=""
}

# Places on the 1024 x 768 screen, given to xdotool in window pixels (at
# 1280 x 1024 the window shows the screen at its own size).
point() { xdotool mousemove --window "$window" "$1" "$2"; }
# A press and a release a pass apart (one event batch would hold both).
click() { point "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.3; }

measure() {
  local name="$1"
  sleep "$settle"
  local before after
  before="$(cpu_ticks "$tarn_pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$tarn_pid")"
  awk -v n="$name" -v d="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-22s %5.1f %% of a core\n", n, 100 * d / (hz * s) }'
}

echo "TARN under Xvfb at 1024 x 768, ${seconds} s a scene:"

start_tarn bare
point 500 400
measure "bare desktop"
# The file browser's button on the top bar: its tooltip after half a second.
point 64 9
measure "tooltip shown"
stop_tarn

# A model window opens with its playback stopped.
start_tarn paused "defaultmodel=$model" "startinonepane=1"
point 500 400
measure "paused model window"
stop_tarn

# Four panes, playing: the model window's caption takes a click, so that the
# window is the active one, and Space starts its playback.
start_tarn playing "defaultmodel=$model" "startinonepane=0"
click 500 26
xdotool key --window "$window" space
point 500 400
measure "four panes playing"
stop_tarn
