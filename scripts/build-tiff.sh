#!/usr/bin/env bash
# Builds libtiff for the Windows target of one build folder (the toolchain file names it: 32-bit or
# x86-64) from Debian's source package, once per build folder.
# usage: build-tiff.sh BUILD_DIR TOOLCHAIN_FILE   (JOBS: parallel jobs, all cores by default)
set -euo pipefail
build=$(realpath -m "$1"); toolchain=$(realpath "$2")
root=$build/third_party/tiff
[ -f "$root/install/lib/libtiff.a" ] && exit 0
mkdir -p "$root/src"
cd "$root/src"
if ! ls -d tiff-*/ >/dev/null 2>&1; then
  apt-get source -q tiff >/dev/null 2>&1 || { echo "build-tiff: apt-get source tiff failed (is a deb-src entry present?)" >&2; exit 1; }
fi
src=$(ls -d "$root"/src/tiff-*/ | head -n1)
cmake -S "$src" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$root/install" -DBUILD_SHARED_LIBS=OFF \
  -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-deprecated=OFF \
  -Dcxx=OFF -Dzlib=OFF -Dlibdeflate=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF \
  -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dpixarlog=OFF -Dwin32-io=ON \
  -DCMAKE_C_FLAGS="-msse2 -mfpmath=sse -ffp-contract=off" >"$root/configure.log" 2>&1 \
  || { tail -30 "$root/configure.log" >&2; exit 1; }
cmake --build "$root/build" -j"${JOBS:-$(nproc)}" >"$root/build.log" 2>&1 || { tail -30 "$root/build.log" >&2; exit 1; }
cmake --install "$root/build" >/dev/null
