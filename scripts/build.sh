#!/usr/bin/env bash
# Builds one build folder: libtiff for its target, then configure and build everything. With
# SUITE=OFF only the product is built (libraries, DLLs, loader, stand-in hosts), not the tests,
# fuzz loops and benchmarks: the Makefile asks so for the build whose suite does not run here.
# usage: build.sh BUILD_DIR TOOLCHAIN_FILE   (JOBS: parallel jobs, all cores by default; SUITE: ON
# by default)
set -euo pipefail
build=$1 toolchain=$2
jobs="${JOBS:-$(nproc)}"
suite="${SUITE:-ON}"
JOBS=$jobs bash "$(dirname "$0")/build-tiff.sh" "$build" "$toolchain"
cmake -S "$(dirname "$0")/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZFX_SUITE="$suite" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
echo "build: $build built in ${SECONDS}s ($([ "$suite" = ON ] && echo "product and suite" || echo "product only"))"
