#!/usr/bin/env bash
# The whole suite. Where this machine runs 32-bit x86 code (the answer scripts/probe-32bit.sh
# recorded), the 32-bit build's suite; where it cannot, one line says so, the x86-64 build's suite
# runs, and then the 32-bit product's checks under emulation (scripts/check32-emulated.sh). A build
# made with both suites (BOTH_SUITES=1) runs both. Fails when any suite that ran failed, or when
# the suite that should run was not built.
# usage: test-all.sh BUILD_DIR BUILD64_DIR
set -uo pipefail
here=$(dirname "$0")
build=$1 build64=$2
[ -f "$build/runs-32bit" ] || bash "$here/probe-32bit.sh" "$build" || exit 1
has_suite() { grep -q '^ZFX_SUITE:BOOL=ON' "$1/CMakeCache.txt" 2>/dev/null; }
failed=0 ran=0
if [ "$(cat "$build/runs-32bit")" = yes ]; then
  if has_suite "$build"; then
    echo "== The 32-bit suite ($build)"
    start=$SECONDS
    bash "$here/run-tests.sh" "$build" || failed=1
    echo "== The 32-bit suite took $((SECONDS - start))s"
    ran=1
  fi
else
  echo "32-bit x86 code cannot run on this machine: the x86-64 suite runs, and the 32-bit product's checks under emulation"
fi
if has_suite "$build64"; then
  echo "== The x86-64 suite ($build64)"
  start=$SECONDS
  bash "$here/run-tests.sh" "$build64" || failed=1
  echo "== The x86-64 suite took $((SECONDS - start))s"
  ran=1
fi
# Where the 32-bit suite cannot run, the shipped 32-bit product still runs its checks, under emulation.
if [ "$(cat "$build/runs-32bit")" != yes ]; then
  bash "$here/check32-emulated.sh" "$build" "$build64" || failed=1
  ran=1
fi
if [ $ran = 0 ]; then
  echo "test-all: no suite was built for this machine; run make test" >&2
  exit 1
fi
exit $failed
