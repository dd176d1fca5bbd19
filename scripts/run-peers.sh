#!/usr/bin/env bash
# Times the filters users would pick instead of the heavy effects: Debian's ffmpeg on one thread,
# 720x486 frames handed in and taken back as 32-bit BGRA (our pixel layout), so the filters' own
# format conversions count in their figures. Each figure is ms per frame: the fastest of three
# runs of 300 frames, less the same chain with no filter.
# usage: run-peers.sh   (needs ffmpeg on the PATH)
set -euo pipefail
command -v ffmpeg >/dev/null || { echo "run-peers: ffmpeg is not installed" >&2; exit 1; }
frames=300
source="testsrc2=size=720x486:rate=30,format=bgra"

# Seconds of wall time for one run of the chain, fastest of three.
best_seconds() {
  local chain=$1 best="" t
  for _ in 1 2 3; do
    t=$(ffmpeg -nostdin -hide_banner -nostats -threads 1 -filter_threads 1 -filter_complex_threads 1 \
          -f lavfi -i "$source" -frames:v $frames -vf "$chain" -benchmark -f null - 2>&1 |
        sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    [ -n "$t" ] || { echo "run-peers: ffmpeg failed on $chain" >&2; exit 1; }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}

base=$(best_seconds "format=bgra")
echo "# ffmpeg $(ffmpeg -version | sed -n '1s/ffmpeg version \([^ ]*\).*/\1/p'), one thread, 720x486 BGRA in and out, ms per frame"
while IFS='|' read -r name filter; do
  [ -n "$name" ] || continue
  t=$(best_seconds "$filter,format=bgra")
  printf '| %-40s | %8.2f |\n' "$name" "$(awk "BEGIN{print ($t - $base) * 1000 / $frames}")"
done <<'LIST'
hue|hue=h=30:s=1.2
huesaturation|huesaturation=hue=30:saturation=0.2
dblur radius 10 at 30 deg|dblur=angle=30:radius=10
lenscorrection|lenscorrection=k1=0.2:k2=0.1
v360 equirect to flat|v360=input=e:output=flat:h_fov=90:v_fov=70:w=720:h=486
perspective (bilinear)|perspective=x0=40:y0=20:x1=680:y1=0:x2=0:y2=486:x3=720:y3=460:interpolation=linear
LIST
