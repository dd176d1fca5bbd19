#!/usr/bin/env bash
# Runs every reader's fuzz loop for ITERATIONS mutated inputs under Wine and prints, per reader,
# the inputs read, those refused, and any crash or hang; then the engine's loops (filter blocks,
# settings blobs, hosted plug-ins' records, definitions and worlds) the same way, with their
# faults (inputs taken that must not be); last the editor under random user events (ITERATIONS / 10,
# or EDITOR_EVENTS; 0 leaves it out) on the default effect and on each demo effect, with the heap
# tail checking. The reader and engine loops run side by side, FUZZ_JOBS at a time (default: nproc);
# FUZZ_LOOPS names the ones to run (default: all). A loop whose process ends without its report
# line counts as a crash.
# usage: fuzz.sh BUILD_DIR ITERATIONS [SEED]
set -uo pipefail
build=$(realpath "$1"); iterations=${2:-1000000}; seed=${3:-1}
fuzz="$build/tests/media/media_fuzz.exe"
quicktime="Z:$build/testhosts/quicktime/qtmlClient.dll"
[ -f "$fuzz" ] || { echo "fuzz: $fuzz is missing; build first" >&2; exit 1; }
[ -f "$build/wine-env.sh" ] || { echo "fuzz: $build is not configured; build first" >&2; exit 1; }
# The build's own prefix, architecture and Wine loader (win32 and wine, or win64 and wine64).
. "$build/wine-env.sh"
export WINEDEBUG=-all
bash "$(dirname "$0")/wine-prefix.sh"
disp=""
for n in $(seq 90 140); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then disp=$n; break; fi
done
Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
export DISPLAY=:$disp
cleanup() { wineserver -k >/dev/null 2>&1; kill $xpid >/dev/null 2>&1; wait $xpid 2>/dev/null; }
trap cleanup EXIT
status=0
# Every reader and engine loop is its own process, FUZZ_JOBS at a time (the processors this script
# may use by default); the tables are printed once all have ended, in their fixed order.
jobs=${FUZZ_JOBS:-$(nproc)}
# A hang: no input finished for FUZZ_HANG_SECONDS. A picture or movie may state a box of up to
# 8191 x 65535 pixels, which the stand-in QuickTime paints in over 20 s alone and slower
# beside other loops, so the limit is longer than the programs' own 30 s.
export ZFX_FUZZ_HANG_SECONDS=${FUZZ_HANG_SECONDS:-180}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
out=$(mktemp -d /tmp/zfx-fuzz.XXXXXX)
# The readers' scratch files (one rewritten per input) in memory where the system has a memory file
# system: on disk each rewrite costs several times the read.
scratch=$(mktemp -d /dev/shm/zfx-fuzz.XXXXXX 2>/dev/null || mktemp -d /tmp/zfx-fuzz-files.XXXXXX)
trap 'cleanup; rm -rf "$out" "$scratch"' EXIT
readers="filespec targa targaseq bmp tiff avi aviframe quicktime vector"
loops="filter-blocks settings-blobs hosted-records hosted-definitions hosted-worlds"
# FUZZ_LOOPS: the names of the loops to run (default: every reader and engine loop).
if [ -n "${FUZZ_LOOPS:-}" ]; then
  only() { local k kept=""; for k in $1; do case " $FUZZ_LOOPS " in *" $k "*) kept="$kept $k" ;; esac; done; echo $kept; }
  readers=$(only "$readers"); loops=$(only "$loops")
fi
engine_fuzz="$build/tests/hosts/engine_fuzz.exe"
[ -z "$loops" ] || [ -f "$engine_fuzz" ] || { echo "fuzz: $engine_fuzz is missing; build first" >&2; status=1; loops=""; }
declare -A pids=()
# The slowest loops first (by inputs a second), so that no long loop starts last.
order="quicktime tiff avi bmp vector targaseq hosted-definitions settings-blobs"
for name in $readers $loops; do
  case " $order " in *" $name "*) ;; *) order="$order $name" ;; esac
done
order=$(for name in $order; do case " $readers $loops " in *" $name "*) echo "$name" ;; esac; done)
for name in $order; do
  # At most FUZZ_JOBS loops at a time (Xvfb is a job of this shell too: waited for by pid).
  while [ "${#pids[@]}" -ge "$jobs" ]; do
    wait -n -p ended "${pids[@]}"
    for k in "${!pids[@]}"; do [ "${pids[$k]}" = "$ended" ] && unset "pids[$k]"; done
  done
  case " $readers " in
    *" $name "*) cmd=("$ZFX_WINE" "$fuzz" "$name" "$iterations" "$seed" "${quicktime//\//\\}") ;;
    *) cmd=("$ZFX_WINE" "$engine_fuzz" "$name" "$iterations" "$seed") ;;
  esac
  # Each loop has its own scratch folder: what a loop that died without its report left there
  # is its last input.
  mkdir -p "$scratch/$name"
  (export ZFX_SCRATCH_ROOT="Z:${scratch//\//\\}\\$name\\"
   "${cmd[@]}" 2>&1 | tr -d '\r' >"$out/$name.out"; echo $? >"$out/$name.rc") &
  pids[$name]=$!
done
[ "${#pids[@]}" -gt 0 ] && wait "${pids[@]}"
# FUZZ_OUT: a folder that keeps each loop's whole output (its slowest input, a crash's input).
[ -n "${FUZZ_OUT:-}" ] && mkdir -p "$FUZZ_OUT" && cp "$out"/*.out "$FUZZ_OUT"/
get() { echo "$summary" | sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }
# A loop whose process ended without its report line (an abort or a fast fail inside a system
# library that no handler of the program saw) counts as a crash: its output, its exit code and the
# file last written in its scratch folder (a file reader's last input), in hex.
ended_unreported() {
  local name=$1 rc
  rc=$(cat "$out/$name.rc" 2>/dev/null || echo '?')
  echo "    crash: the process ended without its report, exit code $rc; its output:"
  sed 's/^/      /' "$out/$name.out"
  local last
  last=$(find "$scratch/$name" -type f -size -65k -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-)
  if [ -n "$last" ]; then
    echo "    last written in its scratch folder: ${last##*/}, $(stat -c %s "$last") bytes:"
    od -An -v -tx1 "$last" | sed 's/^ */      /'
  fi
}
# A loop that reported no crash yet ended with another code than 0.
ended_badly() { local rc; rc=$(cat "$out/$1.rc" 2>/dev/null || echo 0); [ "$rc" != 0 ]; }
printf '%-12s %12s %12s %8s %6s %9s\n' reader iterations refusals crashes hangs seconds
for reader in $readers; do
  line=$(cat "$out/$reader.out")
  summary=" $(echo "$line" | grep '^reader=' | tail -1)"
  if [ "$summary" = " " ]; then
    printf '%-12s %12s %12s %8s %6s %9s\n' "$reader" - - 1 0 -
    ended_unreported "$reader"; status=1; continue
  fi
  printf '%-12s %12s %12s %8s %6s %9s\n' "$reader" "$(get iterations)" "$(get refusals)" "$(get crashes)" \
    "$(get hangs)" "$(get seconds)"
  if [ "$(get crashes)" != 0 ] || [ "$(get hangs)" != 0 ] || ended_badly "$reader"; then
    ended_badly "$reader" && echo "    exit code $(cat "$out/$reader.rc")"
    echo "$line" | grep -v '^reader=' | sed 's/^/    /'; status=1
  fi
done
# The engine's loops: filter blocks, settings blobs and hosted plug-ins.
if [ -n "$loops" ]; then
  printf '%-19s %12s %12s %8s %8s %6s %9s\n' loop iterations refusals faults crashes hangs seconds
  for loop in $loops; do
    line=$(cat "$out/$loop.out")
    summary=" $(echo "$line" | grep '^loop=' | tail -1)"
    if [ "$summary" = " " ]; then
      printf '%-19s %12s %12s %8s %8s %6s %9s\n' "$loop" - - - 1 0 -
      ended_unreported "$loop"; status=1; continue
    fi
    printf '%-19s %12s %12s %8s %8s %6s %9s\n' "$loop" "$(get iterations)" "$(get refusals)" "$(get faults)" \
      "$(get crashes)" "$(get hangs)" "$(get seconds)"
    if [ "$(get faults)" != 0 ] || [ "$(get crashes)" != 0 ] || [ "$(get hangs)" != 0 ] || ended_badly "$loop"; then
      ended_badly "$loop" && echo "    exit code $(cat "$out/$loop.rc")"
      echo "$line" | grep -v '^loop=' | sed 's/^/    /'; status=1
    fi
  done
fi
# EDITOR_EVENTS=0 leaves the editor out.
[ "${EDITOR_EVENTS:-}" = 0 ] && exit $status
# The editor under random user input: EDITOR_EVENTS events (ITERATIONS / 10 unless set) on the
# default effect and on each demo effect, each with its own seed (SEED, SEED+1...), EDITOR_JOBS at a
# time (each under its own display), with the heap tail checking.
if [ ! -f "$build/tests/editor/editor_tests.exe" ]; then
  echo "fuzz: $build/tests/editor/editor_tests.exe is missing; build first" >&2; status=1
else
  editor_events=${EDITOR_EVENTS:-$((iterations / 10))}
  [ "$editor_events" -lt 100 ] && editor_events=100
  bash "$(dirname "$0")/../tests/editor/editor_fuzz.sh" "$build" "$editor_events" "$seed" "${EDITOR_JOBS:-1}" || status=1
fi
exit $status
