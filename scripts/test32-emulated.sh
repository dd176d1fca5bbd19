#!/usr/bin/env bash
# The 32-bit build's suite on a machine that cannot run 32-bit x86 code, under user-mode emulation:
# the 32-bit Wine and the suite's programs run in qemu-i386, registered for 32-bit programs for
# this run only. It checks what the x86-64 suite cannot: the product's own code at 32-bit pointer
# size, its host records and calling conventions. Its times mean nothing, and make test does not
# run it.
#
# It needs root (the registration); scripts/emu32.sh fetches the emulator.
#
# The suite runs twice: as the emulator's own processor, which has AVX2, and as one without AVX
# (QEMU_CPU=Nehalem), for the SSE2 forms. The emulator's AVX2 insert from memory faults when the
# 32 bytes after its address cross into a page that cannot be read, though it reads only 16: the
# two tests that read rows against such guard pages are left out of the first run (they run in the
# second). One test that times chunks of busy work against each other is left out of both: under
# the emulator, with the suite's programs side by side, a chunk's time swings past its tolerance.
# usage: test32-emulated.sh BUILD_DIR EMU_BUILD_DIR   (BUILD_DIR: the product build, for the probe's
# answer and the player's packages; JOBS as for build.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "$1")
emu=$(realpath -m "$2")
if [ "$(cat "$build/runs-32bit" 2>/dev/null)" = yes ]; then
  echo "test32-emulated: 32-bit code runs on this machine: make test runs the 32-bit suite"
  exit 0
fi
[ "$(id -u)" = 0 ] || { echo "test32-emulated: registering the emulator needs root" >&2; exit 1; }
. "$here/emu32.sh"
emu32_fetch "$emu/qemu" || exit 1
echo "test32-emulated: $("$emu32_qemu" --version | head -1)"

# Programs run several times slower under the emulator than natively.
JOBS=${JOBS:-$(nproc)} SUITE=ON TIMEOUT_SCALE=4 bash "$here/build.sh" "$emu" "$root/cmake/mingw-i686.cmake" || exit 1
# The player check's packages, as the product build has them.
if [ -d "$build/player/node_modules" ] && [ ! -d "$emu/player/node_modules" ]; then
  mkdir -p "$emu/player" && cp -r "$build/player/." "$emu/player/"
fi

emu32_register || exit 1

failed=0
timed=WorkCostTest.AChunkedBatchIsSeenOnThePoolAtARoundOfItsChunksNotAtWhatLateThreadsLeftHere
guarded=QuadSamplerReference.BoxesAtTheRightBorderReadNothingPastTheRow:BoxBlur.ReadsNothingOutsideGuardedImages
echo "== The 32-bit suite under emulation, as a processor with AVX2 (less the guard-page reads)"
GTEST_FILTER="-$timed:$guarded" bash "$here/run-tests.sh" "$emu" || failed=1
echo "== The 32-bit suite under emulation, as a processor without AVX"
GTEST_FILTER="-$timed" QEMU_CPU=Nehalem bash "$here/run-tests.sh" "$emu" || failed=1
exit $failed
