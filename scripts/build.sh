#!/usr/bin/env bash
# Builds one build folder: libtiff for its target, then configure and build everything.
# usage: build.sh BUILD_DIR TOOLCHAIN_FILE   (JOBS: parallel jobs, all cores by default)
set -euo pipefail
build=$1 toolchain=$2
jobs="${JOBS:-$(nproc)}"
JOBS=$jobs bash "$(dirname "$0")/build-tiff.sh" "$build" "$toolchain"
cmake -S "$(dirname "$0")/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
echo "build: $build built in ${SECONDS}s"
