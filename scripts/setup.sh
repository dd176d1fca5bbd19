#!/usr/bin/env bash
# Installs what the builds need on a Debian machine, skipping what is present: the 32-bit and
# x86-64 cross compilers, Wine for both (wine32 runs the 32-bit build, wine64 the x86-64 one), the
# test tools, and patch and nasm for libtiff and its codecs (scripts/build-tiff.sh). Then finds out
# whether this machine runs 32-bit x86 code (scripts/probe-32bit.sh) and records the answer in
# BUILD_DIR/runs-32bit.
# usage: setup.sh [BUILD_DIR [BUILD64_DIR]]   (the 32-bit build folder, build by default; the
# x86-64 one, BUILD_DIR64 by default)
set -euo pipefail
build="${1:-build}"
build64="${2:-${build}64}"
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  NEED_UPDATE=1
fi
for p in wine wine32:i386 wine64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
         g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
         googletest xvfb xauth cmake make python3 python3-yaswfp dpkg-dev patch nasm g++ binutils; do
  have "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then echo "setup: missing packages (${need[*]}); run as root" >&2; exit 1; fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
fi
# Source of libtiff and its codecs (built for the target by scripts/build-tiff.sh).
if [ ! -f /etc/apt/sources.list.d/zfx-src.sources ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
   && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  if [ "$(id -u)" = 0 ]; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    # The archive the machine's own binary packages come from.
    archive=$(bash "$(dirname "$0")/debian-archive.sh" "$codename") ||
      { echo "setup: no package source of this machine names Debian's $codename main archive" >&2; exit 1; }
    cat > /etc/apt/sources.list.d/zfx-src.sources <<SRC
Types: deb-src
URIs: ${archive%% *}
Suites: ${codename} ${codename}-updates
Components: main
Signed-By: ${archive#* }
SRC
    apt-get update -q
  fi
fi
# --- The AVI and SWF checks. ffmpeg writes the AVI files that the media tests compare with its own
# decoding; the SWF check (tests/player) runs the Ruffle player in Debian's headless chromium,
# driven by node. Its npm packages, pinned by tests/player/package-lock.json, go into each build
# folder's player/ (no browser is downloaded; the second folder gets a copy of the first).
player_need=()
for p in ffmpeg chromium; do have "$p" || player_need+=("$p"); done
command -v node >/dev/null || player_need+=(nodejs)
command -v npm >/dev/null || player_need+=(npm)
if [ ${#player_need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then echo "setup: missing packages (${player_need[*]}); run as root" >&2; exit 1; fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${player_need[@]}"
fi
player_src="$(cd "$(dirname "$0")/../tests/player" && pwd)"
player_stamp=$(cat "$player_src/package.json" "$player_src/package-lock.json" | sha256sum | cut -d' ' -f1)
player_ready() { [ "$(cat "$1/player/.installed" 2>/dev/null)" = "$player_stamp" ]; }
if ! player_ready "$build"; then
  rm -rf "$build/player"
  mkdir -p "$build/player"
  cp "$player_src/package.json" "$player_src/package-lock.json" "$build/player/"
  (cd "$build/player" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  echo "$player_stamp" > "$build/player/.installed"
fi
if ! player_ready "$build64"; then
  rm -rf "$build64/player"
  mkdir -p "$build64"
  cp -a "$build/player" "$build64/player"
fi
# --- end of the AVI and SWF checks
bash "$(dirname "$0")/probe-32bit.sh" "$build"
