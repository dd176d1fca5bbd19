#!/usr/bin/env bash
# The shipped 32-bit product, end to end, on a machine that cannot run 32-bit x86 code: a chosen
# few checks run under the user-mode emulator (scripts/emu32.sh), registered for this run only.
# Not the whole 32-bit suite (make test32-emulated runs that, too slowly for every make test), but
# what proves the shipped bytes work where only the x86-64 suite runs: the stand-in Premiere host
# with the 32-bit loader and engine rendering the reference frames; every demo effect rendered by
# both builds, byte for byte the same; the host entries' calling conventions and the loader's
# ordinals; the keying plug-ins through the keying and AVX stand-in hosts; the 3D program's
# renderer loaded by its stand-in; colour words through a settings blob. Prints one line a check
# and a closing count; fails when any check fails. Needs root (the registration).
# usage: check32-emulated.sh BUILD_DIR BUILD64_DIR   (the 32-bit build made with SUITE=CHECKS, and
# the x86-64 build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "$1")
build64=$(realpath -m "$2")
start=$SECONDS
if ! grep -q '^ZFX_SUITE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "check32: $build was not built with the checks' programs; run make test" >&2
  exit 1
fi
. "$here/emu32.sh"
emu32_fetch "$build/qemu" || exit 1
emu32_register || exit 1
echo "check32: $("$emu32_qemu" --version | head -1)"
logs=$build/check32
rm -rf "$logs"
mkdir -p "$logs"
passed=0 failed=0

# check NAME COMMAND...: runs one check, its output to a log shown when it fails.
check() {
  local name=$1; shift
  local t=$SECONDS
  if "$@" >"$logs/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "check32: $name: passed ($((SECONDS - t))s; $(grep -E '^\[ (PASSED|SKIPPED) \]|compared' "$logs/$name.log" |
      tr '\n' ' ' | sed 's/ *$//'))"
  else
    failed=$((failed + 1))
    echo "check32: $name: FAILED ($((SECONDS - t))s)"
    tail -40 "$logs/$name.log" | sed 's/^/    /'
  fi
}

# gtests PROGRAM FILTER: a test program of the 32-bit build, under its Wine and an Xvfb; fails
# too when the filter chose no test.
gtests() {
  GTEST_FILTER=$2 bash "$here/run-tests.sh" "$build" -R "^$1\$" || return 1
  local summary
  summary=$(grep -E '^\[  (PASSED|SKIPPED) +\]' "$build/Testing/Temporary/LastTest.log" | tr -s ' ')
  echo "$summary"
  [ -n "$summary" ] && ! grep -q '^\[ PASSED \] 0 tests' <<<"$summary"
}

# A path of this machine as a program under Wine sees it.
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

# demo_frames: each demo effect written by each build's MakeEffect and rendered by each build's
# stand-in host at a small size; the settings files and frames must be the same bytes.
demo_frames() {
  local out=$logs/demo
  local ok=0 b
  mkdir -p "$out/32" "$out/64"
  for b in 32 64; do
    local bd=$build; [ $b = 64 ] && bd=$build64
    (
      set -e
      . "$bd/wine-env.sh"
      export WINEDEBUG=-all
      bash "$here/wine-prefix.sh"
      local bin=$bd/testhosts/bin dir=$out/$b
      # The hosted plug-in's path is stored in the settings: each build's at the same place.
      mkdir -p "$out/plugin"
      cp "$bin/FakeAEPlugin.dll" "$out/plugin/FakeAEPlugin.dll"
      local hosted="42,ZF Invert,$(winpath "$out/plugin/FakeAEPlugin.dll")"
      mkdir -p "$dir/media"
      "$ZFX_WINE" "$bin/PaintDemoPictures.exe" "$(winpath "$dir/media")"
      for description in "$root"/demo/effects/*.txt; do
        local stem
        stem=$(basename "$description" .txt)
        "$ZFX_WINE" "$bin/MakeEffect.exe" "$(winpath "$description")" "$(winpath "$dir/$stem.zfx")" \
          --hosted-plugin "$hosted" --media-folder "$(winpath "$out/32/media")"
        rm -f "$WINEPREFIX/drive_c/windows/ZelkoFX.ini"
        "$ZFX_WINE" "$bin/StandInPremiere.exe" --prm "$(winpath "$bd/loader/FX-Zelko.prm")" \
          --engine "$(winpath "$bd/dll/ZelkoFX.dll")" --no-setup --size 160x120 --frames 40 \
          --times 0.1,0.5,0.9 --hosted-plugin "$hosted" --out "$(winpath "$dir")" --name "$stem" \
          --report "$(winpath "$dir/$stem-report.txt")" "$(winpath "$dir/$stem.zfx")"
      done
      wineserver -k >/dev/null 2>&1 || true
    ) || { echo "the $b-bit renders failed"; ok=1; }
  done
  local n=0 f
  for f in "$out"/64/*.bmp "$out"/64/*.zfx "$out"/64/media/*; do
    [ -f "$f" ] || continue
    local rel=${f#$out/64/}
    n=$((n + 1))
    if ! cmp -s "$f" "$out/32/$rel"; then echo "differs: $rel"; ok=1; fi
  done
  local frames
  frames=$(ls "$out"/64/*.bmp 2>/dev/null | wc -l)
  echo "$n files compared, $frames of them frames"
  [ "$frames" -ge $(( $(ls "$root"/demo/effects/*.txt | wc -l) * 3 )) ] || { echo "frames are missing"; ok=1; }
  return $ok
}

# The screen the programs' windows go to, for the demo renders (the test programs get their own).
disp=""
for n in $(seq 191 240); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then disp=$n; break; fi
done
Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid >/dev/null 2>&1; emu32_unregister' EXIT
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done

echo "== The 32-bit product under emulation"
check "reference frames through the stand-in Premiere host" \
  gtests testhosts_tests 'StandInPremiereFrames.*:CurvedShapeFrames.*'
check "host entries' calling conventions and the loader's ordinals" \
  gtests loader_tests 'LoaderForwarding.*:LoaderModule.ExportsExactlyTheLoaderEntriesByNameAndOrdinal:EngineModule.*'
check "keying plug-ins through the keying and AVX stand-in hosts" \
  gtests keying_tests 'AvxPlugins.*:KeyingPlugins.RenderKeysWithTheHostsSettings:KeyingPlugins.NeverSetUpTheFramePassesThrough'
check "the 3D program's renderer loaded by its stand-in" \
  gtests strokon_tests 'StandInMaxTest.*'
check "colour words through a settings blob" \
  gtests testhosts_tests 'ColourWords*'
DISPLAY=:$disp check "demo effects, 32-bit and x86-64 renders byte for byte" demo_frames
echo "== The 32-bit product under emulation took $((SECONDS - start))s: $passed passed, $failed failed"
[ "$failed" = 0 ]
