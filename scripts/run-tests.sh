#!/usr/bin/env bash
# Runs the suite of one build (32-bit or x86-64) under Wine and Xvfb, then stops what it started:
# the build prefix's wineserver (and Wine's own processes) and the Xvfb.
# usage: run-tests.sh BUILD_DIR [ctest args...]
set -uo pipefail
build=$(realpath "$1"); shift
[ -f "$build/wine-env.sh" ] || { echo "run-tests: $build is not configured; build it first" >&2; exit 1; }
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
# Wine starts its services and the desktop's process from the first program that needs them, and
# they keep that program's standard output until they end: a test that happened to start them held
# CTest's pipe open, and was timed out long after it had passed. So they are started here, with
# none of ours, and kept for the whole run: the server stays up, and a program that waits on an
# empty pipe keeps the desktop in use between tests.
wineserver -p
hold=$(mktemp -u /tmp/zfx-hold.XXXXXX)
mkfifo "$hold"
"$ZFX_WINE" cmd /c pause <"$hold" >/dev/null 2>&1 &
exec 7>"$hold"
rm -f "$hold"
"$ZFX_WINE" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" 7>&-
