#!/usr/bin/env bash
# Runs every benchmark of one build folder, as built (this builds nothing), under the build's Wine
# prefix and an Xvfb of its own, and prints what each bench prints, then the rows of all of them as
# one table: milliseconds per 720x486 frame on one thread and on the worker pool side by side, with
# the machine's load before and after. Run it under `taskset -c 0,1` for the two-processor table.
# usage: run-benches.sh [BUILD_DIR]   (default: build where 32-bit code runs, else build64)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  build=$root/build
  [ "$(cat "$build/runs-32bit" 2>/dev/null)" = yes ] || build=$root/build64
fi
build=$(realpath "$build")
[ -f "$build/wine-env.sh" ] || { echo "run-benches: $build is not configured; build it first" >&2; exit 1; }
. "$build/wine-env.sh"
export WINEDEBUG=-all
bash "$root/scripts/wine-prefix.sh"

# Each bench with the frame count its figures use. The benches of a mean over light frames time
# more of them, as a millisecond's hiccup in a few milliseconds of frames is a large share.
benches="row_process_bench:100 composite_bench:200 color_filter_bench:50 key_noise_bench:50 blur_bench:20
distortion_bench:30 light_bench:20 sphere_bench:30 cylinder_bench:30 lit_composite_bench:200 shape_bench:20
particle_bench:20 keying_bench:200 vector_render_bench:10"
for entry in $benches; do
  [ -f "$build/bench/${entry%%:*}.exe" ] || { echo "run-benches: $build/bench/${entry%%:*}.exe is missing" >&2; exit 1; }
done

disp=""
for n in $(seq 150 200); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then disp=$n; break; fi
done
Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
export DISPLAY=:$disp
cleanup() { wineserver -k >/dev/null 2>&1; kill $xpid >/dev/null 2>&1; wait $xpid 2>/dev/null; }
trap cleanup EXIT

processors=$(nproc)
echo "# benchmarks of $build on $processors processors ($(nproc --all) in the machine)"
echo "# load before: $(uptime)"
rows=$(mktemp)
status=0
for entry in $benches; do
  name=${entry%%:*}
  frames=${entry##*:}
  out=$("$ZFX_WINE" "$build/bench/$name.exe" "$frames" 2>&1) || { echo "run-benches: $name failed" >&2; status=1; }
  printf '%s\n\n' "$out"
  printf '%s\n' "$out" | grep '^| ' >>"$rows"
done
echo "# load after: $(uptime)"
echo
echo "| bench          | figure                                 | one thread |      pool | pool/one | note"
echo "|----------------|----------------------------------------|-----------:|----------:|---------:|-----"
cat "$rows"
rm -f "$rows"
exit $status
