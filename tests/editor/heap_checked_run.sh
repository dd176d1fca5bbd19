#!/usr/bin/env bash
# Runs a test program of the build under Wine with the system's heap tail checking on for its image
# (the global flag of its image file execution options, in the prefix WINEPREFIX names): every heap
# block gets a filled tail, and a walk of the heaps (HeapValidate, which the random-input run does
# after every block of events) finds a write past a block. Wine's own heap checking
# (WINEDEBUG=warn+heap) also fills every freed block and costs the editor about half its time;
# freed blocks are the random-input run's own check (held filled, looked at after every block).
# usage: heap_checked_run.sh BUILD_DIR EXE [ARGS...]  (in the build's own prefix)
set -uo pipefail
build=$(realpath "$1"); exe=$2; shift 2
. "$build/wine-env.sh"
bash "$(dirname "$0")/../../scripts/wine-prefix.sh"
# FLG_HEAP_ENABLE_TAIL_CHECK
"$ZFX_WINE" reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\$(basename "$exe")" \
  /v GlobalFlag /t REG_DWORD /d 0x10 /f >/dev/null 2>&1
export WINEDEBUG=-all,err+heap
exec "$ZFX_WINE" "$exe" "$@"
