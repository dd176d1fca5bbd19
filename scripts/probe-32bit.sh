#!/usr/bin/env bash
# Finds out whether this machine runs 32-bit x86 code, and records the answer ("yes" or "no") in
# BUILD_DIR/runs-32bit for the scripts that run the 32-bit build. Some kernels refuse 32-bit code
# altogether (32-bit programs, 32-bit code segments, int 0x80), and then no Wine can start a 32-bit
# Windows program; a name or a package list cannot tell, so a tiny 32-bit program is run: it asks
# the kernel, through int 0x80, to end with status 42.
# ZFX_FORCE_NO32=1 records "no" on any machine: for checking by hand that the x86-64-only path
# works end to end; never set it in CI.
# usage: probe-32bit.sh BUILD_DIR
set -uo pipefail
build=$(realpath -m "$1")
dir="$build/probe32"
mkdir -p "$dir"
answer=no
if [ "${ZFX_FORCE_NO32:-0}" = 1 ]; then
  why="ZFX_FORCE_NO32=1 says so"
else
  cat > "$dir/probe.s" <<'ASM'
    .globl _start
_start:
    movl $1, %eax
    movl $42, %ebx
    int $0x80
ASM
  if ! as --32 -o "$dir/probe.o" "$dir/probe.s" || ! ld -m elf_i386 -o "$dir/probe" "$dir/probe.o"; then
    echo "probe-32bit: could not build the 32-bit probe (binutils missing?)" >&2
    exit 1
  fi
  timeout 10 "$dir/probe" >/dev/null 2>&1
  status=$?
  if [ "$status" = 42 ]; then
    answer=yes
    why="a 32-bit program ran"
  else
    why="a 32-bit program could not run (status $status)"
  fi
fi
echo "$answer" > "$build/runs-32bit"
echo "setup: 32-bit x86 code runs on this machine: $answer ($why)"
