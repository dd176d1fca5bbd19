#!/usr/bin/env bash
# Runs every reader's fuzz loop for ITERATIONS mutated inputs under Wine and prints, per reader,
# the inputs read, those refused, and any crash or hang; then the engine's loops (filter blocks,
# settings blobs, hosted plug-ins' records, definitions and worlds) the same way, with their
# faults (inputs taken that must not be); last the editor under ITERATIONS random user events on
# the default effect and on each demo effect, with Wine's heap checking.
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
printf '%-12s %12s %12s %8s %6s %9s\n' reader iterations refusals crashes hangs seconds
for reader in filespec targa targaseq bmp tiff avi aviframe quicktime vector; do
  line=$("$ZFX_WINE" "$fuzz" "$reader" "$iterations" "$seed" "${quicktime//\//\\}" 2>&1 | tr -d '\r')
  summary=$(echo "$line" | grep '^reader=' | tail -1)
  get() { echo "$summary" | sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
  if [ -z "$summary" ]; then
    printf '%-12s %s\n' "$reader" "no report: $line"; status=1; continue
  fi
  printf '%-12s %12s %12s %8s %6s %9s\n' "$reader" "$(get iterations)" "$(get refusals)" "$(get crashes)" \
    "$(get hangs)" "$(get seconds)"
  if [ "$(get crashes)" != 0 ] || [ "$(get hangs)" != 0 ]; then
    echo "$line" | grep -v '^reader=' | sed 's/^/    /'; status=1
  fi
done
# The engine's loops: filter blocks, settings blobs and hosted plug-ins.
engine_fuzz="$build/tests/hosts/engine_fuzz.exe"
if [ ! -f "$engine_fuzz" ]; then
  echo "fuzz: $engine_fuzz is missing; build first" >&2; status=1
else
  printf '%-19s %12s %12s %8s %8s %6s %9s\n' loop iterations refusals faults crashes hangs seconds
  for loop in filter-blocks settings-blobs hosted-records hosted-definitions hosted-worlds; do
    line=$("$ZFX_WINE" "$engine_fuzz" "$loop" "$iterations" "$seed" 2>&1 | tr -d '\r')
    summary=$(echo "$line" | grep '^loop=' | tail -1)
    get() { echo "$summary" | sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
    if [ -z "$summary" ]; then
      printf '%-19s %s\n' "$loop" "no report: $line"; status=1; continue
    fi
    printf '%-19s %12s %12s %8s %8s %6s %9s\n' "$loop" "$(get iterations)" "$(get refusals)" "$(get faults)" \
      "$(get crashes)" "$(get hangs)" "$(get seconds)"
    if [ "$(get faults)" != 0 ] || [ "$(get crashes)" != 0 ] || [ "$(get hangs)" != 0 ]; then
      echo "$line" | grep -v '^loop=' | sed 's/^/    /'; status=1
    fi
  done
fi
# The editor under random user input: one run per effect, each with its own seed (SEED, SEED+1...).
editor_tests="$build/tests/editor/editor_tests.exe"
if [ ! -f "$editor_tests" ]; then
  echo "fuzz: $editor_tests is missing; build first" >&2; status=1
else
  effects=default
  for f in "$(dirname "$0")"/../demo/effects/*.txt; do effects="$effects,$(basename "$f" .txt)"; done
  printf '%-18s %8s %10s %6s %8s %6s %6s %9s %9s\n' effect seed events runs dialogs crash hang undo-all redo-all
  n=0
  for effect in ${effects//,/ }; do
    out=$(cd "$(dirname "$editor_tests")" && ZFX_EDITOR_FUZZ_SEED=$((seed + n)) ZFX_EDITOR_FUZZ_EVENTS=$iterations \
          ZFX_EDITOR_FUZZ_EFFECTS=$effect ZFX_EDITOR_FUZZ_STRICT_UNDO=1 WINEDEBUG=warn+heap "$ZFX_WINE" "$editor_tests" \
          --gtest_filter='EditorFuzzRunTest.Random*' 2>&1 | tr -d '\r')
    n=$((n + 1))
    summary=$(echo "$out" | grep "^editor fuzz: effect $effect, seed [0-9]*:" | tail -1)
    get() { echo "$summary" | sed -n "s/.* $1 \([^ ,]*\).*/\1/p"; }
    crash=0; hang=0
    echo "$out" | grep -q '^editor fuzz: fault' && crash=1
    echo "$out" | grep -q '^editor fuzz: hang' && hang=1
    printf '%-18s %8s %10s %6s %8s %6s %6s %9s %9s\n' "$effect" $((seed + n - 1)) "$(get events)" "$(get runs)" \
      "$(get dialogs)" $crash $hang "$(get undo-all)" "$(get redo-all)"
    if [ -z "$summary" ] || echo "$out" | grep -q 'FAILED\|^editor fuzz: fault\|^editor fuzz: hang'; then
      echo "$out" | grep -A30 'FAILED\|^editor fuzz: fault\|^editor fuzz: hang' | head -40 | sed 's/^/    /'; status=1
    fi
  done
fi
exit $status
