#!/usr/bin/env bash
# Builds libtiff for the Windows target of one build folder (the toolchain file names it: 32-bit or
# x86-64) with the codecs Debian's own libtiff has: zlib and libdeflate (Deflate, also PixarLog),
# libjpeg-turbo (JPEG, old and new style), liblzma (LZMA), libzstd (ZSTD) and libwebp (WebP). Each
# library comes from Debian's source package and is built static, so every binary still imports
# system DLLs only. libtiff gets the mends in scripts/tiff-*.patch. Runs once per build folder: a
# stamp names the codec set and the mends, and a folder built with others is built again.
# usage: build-tiff.sh BUILD_DIR TOOLCHAIN_FILE   (JOBS: parallel jobs, all cores by default)
set -euo pipefail
build=$(realpath -m "$1"); toolchain=$(realpath "$2")
root=$build/third_party/tiff
prefix=$root/install
codecs="zlib libdeflate jpeg old-jpeg lzma zstd webp pixarlog"
patches=$(ls "$(dirname "$(realpath "$0")")"/tiff-*.patch 2>/dev/null || true)
stamp=$prefix/codecs
want="$codecs; mends $(cat /dev/null $patches | sha1sum | cut -c1-12)"
[ -f "$prefix/lib/libtiff.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ] && exit 0
jobs=${JOBS:-$(nproc)}
start=$SECONDS
rm -rf "$root/build" "$root/deps" "$prefix"
mkdir -p "$root/src" "$root/deps" "$prefix/lib" "$prefix/include"
flags="-msse2 -mfpmath=sse -ffp-contract=off"
# The project's toolchain, with the libraries built here found before anything else.
cat > "$root/toolchain.cmake" <<EOF
include($toolchain)
list(INSERT CMAKE_FIND_ROOT_PATH 0 $prefix)
EOF
cc=$(sed -n 's/^set(CMAKE_C_COMPILER \([^ )]*\))/\1/p' "$toolchain")
host=$(sed -n 's/^set(CMAKE_AR \([^ ]*\)-ar .*/\1/p' "$toolchain")

# Unpacks Debian's source package once per build folder and names its folder.
fetch() {
  local package=$1 folder=$2
  if ! ls -d "$root/src/$folder"-*/ >/dev/null 2>&1; then
    (cd "$root/src" && apt-get source -q "$package" >"$root/src/$package.log" 2>&1) \
      || { echo "build-tiff: apt-get source $package failed (is a deb-src entry present?)" >&2; exit 1; }
  fi
  ls -d "$root/src/$folder"-*/ | head -n1
}

# Configures, builds and installs one CMake project: NAME SOURCE [cmake arguments]. With TARGETS
# set only those are built and the install is left to the caller.
cmake_project() {
  local name=$1 src=$2; shift 2
  local out=$root/deps/$name
  cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$flags" "$@" >"$out.configure.log" 2>&1 \
    || { tail -30 "$out.configure.log" >&2; exit 1; }
  cmake --build "$out" -j"$jobs" ${TARGETS:+--target $TARGETS} >"$out.build.log" 2>&1 \
    || { tail -30 "$out.build.log" >&2; exit 1; }
  if [ -z "${TARGETS:-}" ]; then
    cmake --install "$out" >/dev/null
  fi
}

# zlib: only the static library (its CMake project always adds a DLL).
src=$(fetch zlib zlib)
TARGETS=zlibstatic cmake_project zlib "$src"
cp "$root/deps/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$src/zlib.h" "$root/deps/zlib/zconf.h" "$prefix/include/"

# libdeflate has a plain makefile; its static library for MinGW is called libdeflatestatic.lib.
src=$(fetch libdeflate libdeflate)
make -C "$src" -j"$jobs" CC="${CMAKE_C_COMPILER_LAUNCHER:+$CMAKE_C_COMPILER_LAUNCHER }$cc" AR="$host-ar" \
  CFLAGS="$flags" DISABLE_SHARED=1 libdeflatestatic.lib >"$root/deps/libdeflate.build.log" 2>&1 \
  || { tail -30 "$root/deps/libdeflate.build.log" >&2; exit 1; }
cp "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
cp "$src/libdeflate.h" "$prefix/include/"

# libjpeg-turbo's library alone (not its programs), with its SIMD code where nasm is present (the
# pixels are the same without).
src=$(fetch libjpeg-turbo libjpeg-turbo)
TARGETS=jpeg-static cmake_project jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
cp "$root/deps/jpeg/libjpeg.a" "$prefix/lib/"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$root/deps/jpeg/jconfig.h" "$prefix/include/"

# liblzma only, not the xz programs.
src=$(fetch xz-utils xz-utils)
TARGETS=liblzma cmake_project lzma "$src"
cmake --install "$root/deps/lzma" --component liblzma_Development >/dev/null
cmake --install "$root/deps/lzma" --component liblzma_Runtime >/dev/null

# libzstd: decoding and encoding on one thread, no programs.
src=$(fetch libzstd libzstd)
cmake_project zstd "$src/build/cmake" -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF \
  -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF

# libwebp: the libraries, no tools.
src=$(fetch libwebp libwebp)
cmake_project webp "$src" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF

# libtiff itself. JBIG (GPL) and LERC are left out. liblzma's header declares DLL imports unless
# told that the library is static.
src=$(fetch tiff tiff)
for p in $patches; do
  patch -d "$src" -p1 -R -s -f --dry-run <"$p" >/dev/null 2>&1 || patch -d "$src" -p1 -s -f <"$p" >/dev/null \
    || { echo "build-tiff: $(basename "$p") does not apply" >&2; exit 1; }
done
cmake -S "$src" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$root/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DBUILD_SHARED_LIBS=OFF \
  -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-deprecated=OFF \
  -Dcxx=OFF -Dzlib=ON -Dlibdeflate=ON -Djpeg=ON -Dold-jpeg=ON -Djbig=OFF -Dlerc=OFF \
  -Dlzma=ON -Dzstd=ON -Dwebp=ON -Dpixarlog=ON -Dwin32-io=ON -Dstrip-chopping=ON \
  -DCMAKE_C_FLAGS="$flags -DLZMA_API_STATIC" >"$root/configure.log" 2>&1 \
  || { tail -30 "$root/configure.log" >&2; exit 1; }
# A codec that was not found would leave libtiff silently without it.
for label in "ZLIB support" "libdeflate support" "Pixar log-format algorithm" "JPEG support" "Old JPEG support" \
             "LZMA2 support" "ZSTD support" "WEBP support"; do
  grep -Eq -- "-- +$label: +Requested:ON +Availability:TRUE +Support:(ON|TRUE)" "$root/configure.log" \
    || { echo "build-tiff: libtiff was configured without $label" >&2; grep -i "support" "$root/configure.log" >&2; exit 1; }
done
cmake --build "$root/build" -j"$jobs" >"$root/build.log" 2>&1 || { tail -30 "$root/build.log" >&2; exit 1; }
cmake --install "$root/build" >/dev/null
echo "$want" > "$stamp"
echo "build-tiff: libtiff with $codecs built in $((SECONDS - start))s"
