#!/usr/bin/env bash
# The main job: the stand-in Premiere host loads the loader plug-in FX-Zelko.prm, which finds the
# engine ZelkoFX.dll through its registry value, and renders the default effect as a transition
# from colour bars to a gradient (720x486) at five points in time into out/demo/. It runs the
# 32-bit build where this machine runs 32-bit x86 code (the answer scripts/probe-32bit.sh recorded),
# else the x86-64 build, and says which.
# usage: demo.sh BUILD_DIR [BUILD64_DIR]
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
[ -f "$1/runs-32bit" ] || bash "$root/scripts/probe-32bit.sh" "$1" >/dev/null
if [ "$(cat "$1/runs-32bit")" = yes ] || [ $# -lt 2 ]; then
  build=$(realpath "$1")
  echo "The main job runs with the 32-bit build (${build#$root/}/)."
else
  build=$(realpath "$2")
  echo "The main job runs with the x86-64 build (${build#$root/}/): this machine cannot run 32-bit x86 code."
fi
out="$root/out/demo"
host="$build/testhosts/bin/StandInPremiere.exe"
prm="$build/loader/FX-Zelko.prm"
engine="$build/dll/ZelkoFX.dll"
maker="$build/testhosts/bin/MakeEffect.exe"
fakeplugin="$build/testhosts/bin/FakeAEPlugin.dll"
for f in "$host" "$build/testhosts/bin/preminfo.dll" "$prm" "$engine" "$maker" "$fakeplugin"; do
  [ -f "$f" ] || { echo "demo: $f is missing; build first (make demo builds it)" >&2; exit 1; }
done
# A path of this machine as a program under Wine sees it.
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

rm -rf "$out"
mkdir -p "$out"
echo "Rendering the default effect through FX-Zelko.prm (Wine prefix $build/wineprefix)..."
# wine-run makes the build's own prefix on first use; --engine writes the registry value
# HKLM\Software\Tavrin Software Inc.\Zelko FX(tm)\PRM that the loader reads.
status=0
"$build/wine-run" "$host" --prm "$(winpath "$prm")" --engine "$(winpath "$engine")" \
  --size 720x486 --frames 40 --times 0,0.25,0.5,0.75,1 \
  --out "$(winpath "$out")" --name transition --report "$(winpath "$out/report.txt")" || status=$?
frames=$(find "$out" -name 'transition-*.bmp' | sort)
if [ -z "$frames" ]; then
  echo "demo: no frames were written" >&2
  exit 1
fi
echo "Frames written:"
for f in $frames; do echo "  ${f#$root/}"; done
if [ "$status" -ne 0 ]; then
  echo "demo: the host reported a failed call (exit code $status); see ${out#$root/}/report.txt" >&2
  exit "$status"
fi

# The saved effects kept readable under demo/effects/: each is written as a settings file by
# MakeEffect and rendered by the same host at five times. Both register the stand-in hosted
# plug-in under filter number 42, by its full path, for the effects that use it. The picture and
# movie files the effects show are painted into out/demo/media/ first.
hosted="42,ZF Invert,$(winpath "$fakeplugin")"
mkdir -p "$out/media"
"$build/wine-run" "$build/testhosts/bin/PaintDemoPictures.exe" "$(winpath "$out/media")"
for description in "$root"/demo/effects/*.txt; do
  [ -f "$description" ] || continue
  stem=$(basename "$description" .txt)
  echo "Rendering demo/effects/$stem.txt..."
  "$build/wine-run" "$maker" "$(winpath "$description")" "$(winpath "$out/$stem.zfx")" --hosted-plugin "$hosted" \
    --media-folder "$(winpath "$out/media")"
  status=0
  "$build/wine-run" "$host" --prm "$(winpath "$prm")" --engine "$(winpath "$engine")" \
    --no-setup --size 720x486 --frames 40 --times 0.1,0.3,0.5,0.7,0.9 --hosted-plugin "$hosted" \
    --out "$(winpath "$out")" --name "$stem" --report "$(winpath "$out/$stem-report.txt")" \
    "$(winpath "$out/$stem.zfx")" || status=$?
  for f in $(find "$out" -name "$stem-*.bmp" | sort); do echo "  ${f#$root/}"; done
  if [ "$status" -ne 0 ]; then
    echo "demo: the host reported a failed call for $stem (exit code $status); see ${out#$root/}/$stem-report.txt" >&2
    exit "$status"
  fi
done

# The vector renderer: the stand-in 3D program loads Strokon3D.dlr and renders its small scene (a
# lit box and a sphere before a camera) to the screen output and, in the same run, to an SWF
# movie. The screen picture is kept as out/demo/vector-screen.png.
maxhost="$build/testhosts/bin/StandInMax.exe"
if [ -f "$maxhost" ] && [ -f "$build/testhosts/bin/Strokon3D.dlr" ]; then
  echo "Rendering the vector scene through Strokon3D.dlr..."
  status=0
  "$build/wine-run" "$maxhost" --dlr "$(winpath "$build/testhosts/bin/Strokon3D.dlr")" --size 480x360 \
    --bmp "$(winpath "$out/vector-screen.bmp")" --swf "$(winpath "$out/vector.swf")" --answer-boxes \
    --report "$(winpath "$out/vector-report.txt")" || status=$?
  if [ "$status" -ne 0 ] || [ ! -f "$out/vector-screen.bmp" ]; then
    echo "demo: the vector run failed (exit code $status); see ${out#$root/}/vector-report.txt" >&2
    exit 1
  fi
  python3 "$root/tools/bmp2png.py" "$out/vector-screen.bmp" "$out/vector-screen.png"
  echo "  ${out#$root/}/vector-screen.png"
  echo "  ${out#$root/}/vector.swf"
fi
