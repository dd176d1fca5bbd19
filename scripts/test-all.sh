#!/usr/bin/env bash
# The whole suite. Where this machine runs 32-bit x86 code (the answer scripts/probe-32bit.sh
# recorded), the 32-bit build's tests and then the x86-64 build's; where it cannot, one line says
# so and the x86-64 build's tests run alone. Fails when any suite that ran failed.
# usage: test-all.sh BUILD_DIR BUILD64_DIR
set -uo pipefail
here=$(dirname "$0")
build=$1 build64=$2
[ -f "$build/runs-32bit" ] || bash "$here/probe-32bit.sh" "$build" || exit 1
failed=0
if [ "$(cat "$build/runs-32bit")" = yes ]; then
  echo "== The 32-bit suite ($build)"
  start=$SECONDS
  bash "$here/run-tests.sh" "$build" || failed=1
  echo "== The 32-bit suite took $((SECONDS - start))s"
else
  echo "32-bit x86 code cannot run on this machine: the 32-bit suite was built but not run"
fi
echo "== The x86-64 suite ($build64)"
start=$SECONDS
bash "$here/run-tests.sh" "$build64" || failed=1
echo "== The x86-64 suite took $((SECONDS - start))s"
exit $failed
