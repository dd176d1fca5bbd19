#!/usr/bin/env bash
# Runs the suite of one build under Wine and Xvfb, then stops what it started.
# usage: run-tests.sh BUILD_DIR [ctest args...]
set -uo pipefail
build=$(realpath "$1"); shift
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
