#!/usr/bin/env bash
# The random-input soak: plays a seeded random input script (tarn-soak-script)
# through the headless program on a scratch Quake directory (tarn-make-demo:
# the critter opens maximised, the browser reaches the PAK's models and
# pictures) and checks that the run
#   - ends with exit code 0 after playing every pass,
#   - prints no sanitizer report on standard error,
#   - ends with the leak check silent ("Oh deary deary" never shown),
#   - writes no file outside its scratch folder (every file the program
#     opens for writing, creates, renames or removes is traced with strace
#     when it is installed; the fresh folder around the scratch folder and the
#     repository's sources are compared before and after in any case).
# The seed is printed first, so that a failing run can be repeated with
# --seed N; a failing run keeps its scratch folder and names it.
#
#   tools/soak.sh [--seed N] [--passes N] [--sanitize] [--build DIR]
#                 [--timeout SECONDS] [--keep] [--no-trace]
#
#   --seed N       the script's seed (default: a new one from the clock)
#   --passes N     passes of the script (default 100000)
#   --sanitize     use the AddressSanitizer build (build-sanitize)
#   --build DIR    the build folder with tarn, tarn-make-demo, tarn-soak-script
#                  (default build, or build-sanitize with --sanitize)
#   --timeout S    give up on a run after S seconds (default 3600)
#   --keep         keep the scratch folder of a good run too
#   --no-trace     do not trace the program's file writes
#
# The long soak, as documented in the README:
#   tools/soak.sh --passes 100000 --seed 1
#   tools/soak.sh --passes 100000 --seed 2 --sanitize
# The test suite runs a short one (SessionSoak, 3000 passes of one seed).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

seed=""
passes=100000
build=""
sanitize=0
limit=3600
keep=0
trace=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --passes) passes="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --sanitize) sanitize=1; shift ;;
    --timeout) limit="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-trace) trace=0; shift ;;
    --help|-h) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -n "$seed" ] || seed=$(( $(date +%s%N) % 1000000007 ))
if [ -z "$build" ]; then
  if [ $sanitize = 1 ]; then build="$here/build-sanitize"; else build="$here/build"; fi
fi
build="$(cd "$build" && pwd)"
for program in tarn tarn-make-demo tarn-soak-script; do
  [ -x "$build/$program" ] || { echo "soak: $build/$program is missing (build it first)" >&2; exit 2; }
done
if [ $trace = 1 ] && ! command -v strace >/dev/null; then
  trace=0
fi
# LeakSanitizer cannot work under ptrace: a sanitizer build is not traced,
# the read-only sandbox and the folder comparisons stand for the trace.
if [ $trace = 1 ] && grep -qa __asan_init "$build/tarn"; then
  trace=0
fi

echo "soak: seed $seed, $passes passes, $build/tarn$([ $trace = 1 ] && echo ", file writes traced")"

# A fresh folder around the scratch folder: anything that appears in it
# beside the scratch folder was written outside.
parent="$(mktemp -d "${TMPDIR:-/tmp}/tarn-soak.XXXXXX")"
scratch="$parent/scratch"
mkdir -p "$scratch/home" "$scratch/tmp" "$parent/log"
stamp="$parent/stamp"
touch "$stamp"
sources_before="$(cd "$here" && git status --porcelain --untracked-files=all -- . ':!build*' 2>/dev/null || true)"

"$build/tarn-make-demo" "$scratch/demo" >/dev/null
"$build/tarn-soak-script" --seed "$seed" --passes "$passes" >"$scratch/soak.txt" 2>/dev/null

tracer=()
if [ $trace = 1 ]; then
  tracer=(strace -f -qq -o "$parent/log/writes.trace" -e trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,truncate,link,linkat,symlink,symlinkat)
fi
# As root, the program runs as nobody in a mount namespace where /tmp,
# /var/tmp and /dev/shm are read-only: random clicks in the browser can reach
# any folder, and its "Delete" and "New PAK file" must not touch files that
# are not the soak's. Writes it attempts there fail and are noted.
# Other users get the same read-only folders in a user namespace, when the
# system allows one.
mounts='mount --bind "$0" "$0" && mount --bind "$0/../log" "$0/../log" && for d in /tmp /var/tmp /dev/shm; do
    [ -d "$d" ] && mount --rbind "$d" "$d" && mount -o remount,bind,ro "$d"; done; shift; exec "$@"'
sandbox=()
sandbox_user=()
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && command -v setpriv >/dev/null; then
  chown -R 65534:65534 "$scratch"
  chmod 755 "$parent"
  sandbox=(unshare -m --propagation private sh -c "$mounts" "$scratch" _)
  sandbox_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif command -v unshare >/dev/null && unshare -r -m true 2>/dev/null; then
  sandbox=(unshare -r -m --propagation private sh -c "$mounts" "$scratch" _)
else
  echo "soak: note: no sandbox (neither root nor user namespaces): the browser's buttons reach real folders"
fi
start=$(date +%s%N)
set +e
(
  cd "$scratch/demo"
  # Settings, trash and everything the program keeps for the user go under
  # the scratch home.
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
  HOME="$scratch/home" TMPDIR="$scratch/tmp" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    timeout "$limit" "${sandbox[@]}" "${tracer[@]}" "${sandbox_user[@]}" "$build/tarn" --headless --script="$scratch/soak.txt" \
    </dev/null >"$parent/stdout.txt" 2>"$parent/stderr.txt"
)
code=$?
set -e
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
seconds="$((elapsed / 1000)).$(printf %03d $((elapsed % 1000)))"

findings=()
[ $code = 0 ] || findings+=("exit code $code")
if grep -qE 'AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:' "$parent/stderr.txt"; then
  findings+=("sanitizer report on standard error")
fi
if grep -q 'Oh deary deary' "$parent/stdout.txt" "$parent/stderr.txt"; then
  findings+=("the leak check spoke at exit")
fi
[ -f "$scratch/demo/soak-end.bmp" ] || findings+=("the run ended before the script did")
outside="$(cd "$parent" && find . -mindepth 1 -maxdepth 1 ! -name scratch ! -name stamp ! -name stdout.txt ! -name stderr.txt ! -name log)"
[ -z "$outside" ] || findings+=("files beside the scratch folder: $outside")
sources_after="$(cd "$here" && git status --porcelain --untracked-files=all -- . ':!build*' 2>/dev/null || true)"
if [ "$sources_before" != "$sources_after" ]; then
  # Other work in the checkout can change it too: said, not counted.
  echo "soak: note: the checkout's status changed during the run:"
  diff <(echo "$sources_before") <(echo "$sources_after") | sed -n 's/^> /  /p' | head -20 || true
fi
if [ $trace = 1 ]; then
  # Every path the program wrote, created, renamed or removed; opens for
  # reading only (O_RDONLY without O_CREAT) and the terminal devices are
  # fine. Relative paths are inside the demo directory (the program never
  # changes its directory).
  strays="$(grep -v '= -1 ' "$parent/log/writes.trace" |
    grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|(rename|unlink|mkdir|rmdir|truncate|link|symlink)[a-z0-9]*\(' |
    grep -oE '"[^"]*"' | tr -d '"' | grep -vE "^($scratch/|/dev/null\$|/dev/tty|/dev/pts/|\.\./)" |
    grep -vE '^[^/]' | sort -u || true)"
  relative_up="$(grep -v '= -1 ' "$parent/log/writes.trace" | grep -oE '"\.\./[^"]*"' | sort -u || true)"
  [ -z "$relative_up" ] || strays="$strays $relative_up"
  refused="$(grep -E '= -1 E(ROFS|ACCES|PERM)' "$parent/log/writes.trace" |
    grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|(rename|unlink|mkdir|rmdir|truncate|link|symlink)[a-z0-9]*\(' |
    grep -oE '"/[^"]*"' | tr -d '"' | grep -vE "^($scratch/|/dev/)" | sort -u | head -5 || true)"
  [ -z "$refused" ] || echo "soak: note: writes outside were tried and refused (the input's doing): $(echo "$refused" | tr '\n' ' ')"
  [ -z "$strays" ] || findings+=("written outside the scratch folder: $(echo "$strays" | tr '\n' ' ')")
fi

if [ ${#findings[@]} = 0 ]; then
  echo "soak: seed $seed: $passes passes in ${seconds}s, no findings"
  if [ $keep = 1 ]; then echo "soak: scratch folder kept: $parent"; else rm -rf "$parent"; fi
  exit 0
fi
echo "soak: seed $seed FAILED after ${seconds}s:"
for f in "${findings[@]}"; do echo "  - $f"; done
echo "soak: standard error (last lines):"
tail -n 30 "$parent/stderr.txt" | sed 's/^/  /'
echo "soak: the scratch folder is kept: $parent"
echo "soak: repeat with: tools/soak.sh --seed $seed --passes $passes --build $build"
exit 1
