#!/usr/bin/env bash
# Writes the AVI files that the media tests compare with ffmpeg's own decoding: 75 frames of
# 64 x 48 at 25 per second, uncompressed bgr24 and bgra and MJPEG, each frame different. Beside each
# NAME.avi, NAME.bgra holds frames 0, 1, 37 and 74 as ffmpeg decodes them (blue, green, red, alpha,
# top row first).
# usage: make_avi_files.sh FOLDER
set -euo pipefail
out=$1
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: scripts/setup.sh installs it" >&2; exit 1; }
mkdir -p "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
source="color=c=black:s=64x48:r=25:d=3,format=rgba,geq=r='mod(3*N+X,256)':g='mod(4*X+N,256)':b='mod(5*Y+2*N,256)':a='mod(3*X+2*Y+N,256)'"
ff -f lavfi -i "$source" -frames:v 75 -c:v rawvideo -pix_fmt bgr24 "$out/bgr24.avi"
ff -f lavfi -i "$source" -frames:v 75 -c:v rawvideo -pix_fmt bgra "$out/bgra.avi"
ff -f lavfi -i "$source" -frames:v 75 -c:v mjpeg -q:v 2 "$out/mjpeg.avi"
for name in bgr24 bgra mjpeg; do
  ff -i "$out/$name.avi" -vf "select='eq(n,0)+eq(n,1)+eq(n,37)+eq(n,74)'" -fps_mode passthrough \
     -f rawvideo -pix_fmt bgra "$out/$name.bgra"
done
