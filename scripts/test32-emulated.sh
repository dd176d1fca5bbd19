#!/usr/bin/env bash
# The 32-bit build's suite on a machine that cannot run 32-bit x86 code, under user-mode emulation:
# the 32-bit Wine and the suite's programs run in qemu-i386, registered for 32-bit programs for
# this run only. It checks what the x86-64 suite cannot: the product's own code at 32-bit pointer
# size, its host records and calling conventions. Its times mean nothing, and make test does not
# run it.
#
# It needs root (the registration), and qemu-i386 10 or later: older ones crash on threads under
# Wine. The qemu-user package of this Debian release, or of its backports (bookworm's), is fetched
# through apt with the system's archive keys, checked as apt checks any package, and unpacked into
# the build folder: nothing is installed.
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
entry=zfx-i386
if [ "$(cat "$build/runs-32bit" 2>/dev/null)" = yes ]; then
  echo "test32-emulated: 32-bit code runs on this machine: make test runs the 32-bit suite"
  exit 0
fi
[ "$(id -u)" = 0 ] || { echo "test32-emulated: registering the emulator needs root" >&2; exit 1; }
mkdir -p "$emu/qemu"

qemu_major() { "$1" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p'; }
qemu=$emu/qemu/usr/bin/qemu-i386
if [ "$(qemu_major "$qemu")" = "" ] || [ "$(qemu_major "$qemu")" -lt 10 ]; then
  . /etc/os-release
  suite=$VERSION_CODENAME
  [ "$suite" = bookworm ] && suite=bookworm-backports
  apt_dir=$emu/qemu/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$apt_dir/sources.list"
  opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
        -o APT::Sandbox::User=root -q)
  apt-get "${opts[@]}" update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log"; exit 1; }
  rm -f "$apt_dir"/qemu-user_*.deb
  (cd "$apt_dir" && apt-get "${opts[@]}" download "qemu-user/$suite") || exit 1
  dpkg-deb -x "$apt_dir"/qemu-user_*.deb "$emu/qemu" || exit 1
  major=$(qemu_major "$qemu")
  if [ -z "$major" ] || [ "$major" -lt 10 ]; then
    echo "test32-emulated: $suite's qemu-i386 is ${major:-unusable}; 10 or later is needed" >&2
    exit 1
  fi
fi
echo "test32-emulated: $("$qemu" --version | head -1)"

JOBS=${JOBS:-$(nproc)} SUITE=ON bash "$here/build.sh" "$emu" "$root/cmake/mingw-i686.cmake" || exit 1
# The player check's packages, as the product build has them.
if [ -d "$build/player/node_modules" ] && [ ! -d "$emu/player/node_modules" ]; then
  mkdir -p "$emu/player" && cp -r "$build/player/." "$emu/player/"
fi

binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" || exit 1
# While registered the probe would find 32-bit code running: the entry goes with this script,
# however it ends (and one left by a run that was killed goes first).
unregister() { [ -e "$binfmt/$entry" ] && echo -1 >"$binfmt/$entry"; }
unregister
trap unregister EXIT
trap 'exit 130' INT TERM
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf ':%s:M::%s:%s:%s:OCF\n' "$entry" "$magic" "$mask" "$qemu" >"$binfmt/register" || exit 1

failed=0
timed=WorkCostTest.AChunkedBatchIsSeenOnThePoolAtARoundOfItsChunksNotAtWhatLateThreadsLeftHere
guarded=QuadSamplerReference.BoxesAtTheRightBorderReadNothingPastTheRow:BoxBlur.ReadsNothingOutsideGuardedImages
echo "== The 32-bit suite under emulation, as a processor with AVX2 (less the guard-page reads)"
GTEST_FILTER="-$timed:$guarded" bash "$here/run-tests.sh" "$emu" || failed=1
echo "== The 32-bit suite under emulation, as a processor without AVX"
GTEST_FILTER="-$timed" QEMU_CPU=Nehalem bash "$here/run-tests.sh" "$emu" || failed=1
exit $failed
