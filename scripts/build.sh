#!/usr/bin/env bash
# Builds one build folder: libtiff for its target, then configure and build everything. With
# SUITE=OFF only the product is built (libraries, DLLs, loader, stand-in hosts), not the tests,
# fuzz loops and benchmarks; with SUITE=CHECKS the product and the few test programs that the
# emulated 32-bit checks run: the Makefile asks so for the 32-bit build where 32-bit code cannot run.
# usage: build.sh BUILD_DIR TOOLCHAIN_FILE   (JOBS: parallel jobs, all cores by default; SUITE: ON
# by default; TIMEOUT_SCALE: a factor on the tests' time limits, 1 by default)
set -euo pipefail
build=$1 toolchain=$2
jobs="${JOBS:-$(nproc)}"
suite="${SUITE:-ON}"
JOBS=$jobs bash "$(dirname "$0")/build-tiff.sh" "$build" "$toolchain"
# The test folders whose programs the emulated 32-bit checks run (scripts/check32-emulated.sh).
checks="testhosts;loader;keying;vector3d"
case $suite in
  ON) only=""; what="product and suite" ;;
  CHECKS) suite=ON; only=$checks; what="product and the programs of the emulated checks" ;;
  *) only=""; what="product only" ;;
esac
cmake -S "$(dirname "$0")/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZFX_SUITE="$suite" \
  -DZFX_SUITE_ONLY="$only" -DZFX_TIMEOUT_SCALE="${TIMEOUT_SCALE:-1}" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
echo "build: $build built in ${SECONDS}s ($what)"
