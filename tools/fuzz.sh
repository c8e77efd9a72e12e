#!/usr/bin/env bash
# Runs one libFuzzer harness of fuzz/ (or all of them, NAME "all") for the
# given number of seconds on its seed corpus, after building the harnesses
# with clang in their own tree.
#
#   tools/fuzz.sh mdl 3600          one hour on the MDL loader
#   tools/fuzz.sh all 20            20 seconds each (what CI runs)
#   tools/fuzz.sh pak 600 -jobs=4   more libFuzzer options after the time
#
# New inputs the fuzzer finds go to BUILD/fuzz-work/NAME/corpus (the seeds
# under fuzz/corpus/ are only read); a crash, leak or failed check is saved
# as BUILD/fuzz-work/NAME/artifacts/crash-... and the script exits 1. Rerun
# one input with: BUILD/fuzz/fuzz_NAME FILE. The tree is build-fuzz unless
# TARN_FUZZ_BUILD names another. Each harness works in a scratch folder in
# RAM (/dev/shm) that is removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh NAME|all SECONDS [LIBFUZZER-OPTIONS...]" >&2
  exit 2
fi
name="$1"
seconds="$2"
shift 2
build="${TARN_FUZZ_BUILD:-build-fuzz}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac

"$here/tools/install-deps.sh" --fuzz
cc=clang; cxx=clang++
if command -v clang-14 >/dev/null && command -v clang++-14 >/dev/null; then cc=clang-14; cxx=clang++-14; fi
mkdir -p "$build/fuzz-work"
if [ ! -f "$build/build.ninja" ]; then
  CC=$cc CXX=$cxx flock "$build/fuzz-work/build.lock" cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_FUZZ=ON -DTARN_BENCHMARKS=OFF >/dev/null
fi
# Runs of several harnesses at once share the tree: one builds at a time.
if ! flock "$build/fuzz-work/build.lock" ninja -C "$build" tarn_fuzzers >"$build/fuzz-work/build.log" 2>&1; then
  cat "$build/fuzz-work/build.log" >&2
  exit 1
fi

if [ "$name" = all ]; then
  names=()
  for source in "$here"/fuzz/fuzz_*.cpp; do
    n="$(basename "$source" .cpp)"
    names+=("${n#fuzz_}")
  done
else
  names=("$name")
fi

shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$shm/tarn-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

status=0
passed=0
failed=0
for n in "${names[@]}"; do
  program="$build/fuzz/fuzz_$n"
  seeds="$here/fuzz/corpus/$n"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz: no harness or seed corpus named '$n'" >&2
    exit 2
  fi
  work="$build/fuzz-work/$n"
  mkdir -p "$work/corpus" "$work/artifacts"
  log="$work/last-run.log"
  echo "fuzz_$n: $seconds s on $(ls "$seeds" | wc -l) seeds (log: $log)"
  if TARN_FUZZ_SCRATCH="$scratch" "$program" "$work/corpus" "$seeds" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
      -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" \
      >"$log" 2>&1 </dev/null; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    echo "fuzz_$n: ${runs:-?} executions, no finding"
    passed=$((passed + 1))
  else
    status=1
    failed=$((failed + 1))
    echo "fuzz_$n: FINDING (the end of $log follows)"
    tail -n 60 "$log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
