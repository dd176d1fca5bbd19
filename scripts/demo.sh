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
# The set-up calls open the editor: its windows go to a screen of the demo's own, an Xvfb stopped
# (with the prefix's wineserver) at the end. Without Xvfb the editor cannot start and the calls
# answer "not saved" at once.
xpid=""
if command -v Xvfb >/dev/null; then
  disp=""
  for n in $(seq 141 190); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then disp=$n; break; fi
  done
  if [ -n "$disp" ]; then
    Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
    export DISPLAY=:$disp
  fi
fi
stop_screen() {
  [ -n "$xpid" ] || return 0
  (. "$build/wine-env.sh"; wineserver -k >/dev/null 2>&1 || true)
  kill "$xpid" >/dev/null 2>&1; wait "$xpid" 2>/dev/null || true
}
trap stop_screen EXIT
# An editor saves its preferences (the frame size among them) in the prefix's ZelkoFX.ini, which
# later renders read: each run after an editor's starts from the defaults, as a first run does.
forget_preferences() { (. "$build/wine-env.sh"; rm -f "$WINEPREFIX/drive_c/windows/ZelkoFX.ini"); }
forget_preferences
echo "Rendering the default effect through FX-Zelko.prm (Wine prefix $build/wineprefix)..."
# wine-run makes the build's own prefix on first use; --engine writes the registry value
# HKLM\Software\Tavrin Software Inc.\Zelko FX(tm)\PRM that the loader reads.
status=0
"$build/wine-run" "$host" --prm "$(winpath "$prm")" --engine "$(winpath "$engine")" \
  --size 720x486 --frames 40 --times 0,0.25,0.5,0.75,1 \
  --out "$(winpath "$out")" --name transition --report "$(winpath "$out/report.txt")" || status=$?
forget_preferences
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

# The editor: a set-up call on the sphere effect through the same host plays a short session on
# the editor's windows as its user would (the first track selected, New KeyFrame at frame 15,
# "Scale X %" typed as 50, the new keyframe's mark clicked and dragged to frame 20, the mini
# timeline's view box dragged right and back, zoomed out and in, the Scale X % curve's point at
# frame 20 dragged up and the drag undone, and a click on the timeline's OK,
# which must end the editor keeping the edit), saving the screen and each window after each step;
# the pictures are kept as out/demo/editor-<n>-<step>-*.png, and the frames at the start and at the
# moved keyframe as out/demo/editor-0*.png. The effect is 120 frames long, longer than the timeline
# shows at its finest zoom.
if [ -n "$xpid" ] && [ -f "$out/sphere.zfx" ]; then
  echo "Editing demo/effects/sphere.txt in the editor..."
  shots="$out/editor-run"
  mkdir -p "$shots"
  status=0
  "$build/wine-run" "$host" --prm "$(winpath "$prm")" --engine "$(winpath "$engine")" \
    --setup session --size 720x486 --frames 120 --times 0,0.1667 --hosted-plugin "$hosted" \
    --out "$(winpath "$shots")" --name editor --report "$(winpath "$out/editor-report.txt")" \
    "$(winpath "$out/sphere.zfx")" || status=$?
  forget_preferences
  pictures=$(find "$shots" -name 'editor-*.bmp' | sort)
  if [ "$status" -ne 0 ] || [ -z "$pictures" ] || ! tr -d '\r' <"$out/editor-report.txt" | grep -q '^setup=0$' ||
    ! tr -d '\r' <"$out/editor-report.txt" | grep -q '^session.steps=.*;ok$'; then
    echo "demo: the editor's session failed (exit code $status); see ${out#$root/}/editor-report.txt" >&2
    exit 1
  fi
  for f in $pictures; do
    png="$out/$(basename "$f" .bmp).png"
    python3 "$root/tools/bmp2png.py" "$f" "$png"
    echo "  ${png#$root/}"
  done
  rm -rf "$shots"
else
  echo "demo: no Xvfb, so no pictures of the editor" >&2
fi

# The keying plug-ins. Each Premiere-format plug-in's set-up dialog, opened through the set-up call
# of the stand-in keying host (xEffect with an effect record, the grain removal filter through
# xFilter with a filter record) on an effect given its default settings, over a grey disc before
# an unevenly lit blue backing (foreground) and a gradient (background; for the backing correction
# the reference frame, the backing alone); pictured once drawn, then
# closed as Escape does. Kept as out/demo/keying-<plug-in>-dialog.png. Then every view of each AVX
# plug-in through the stand-in AVX host, each clip on the input the plug-in reads it from (the
# backing correction's reference frame is the backing alone), as out/demo/avx-<plug-in>-view<n>.png.
keyinghost="$build/testhosts/bin/StandInKeying.exe"
avxhost="$build/testhosts/bin/StandInAvx.exe"
keyingbin="$build/keying/bin"
if [ -n "$xpid" ] && [ -f "$keyinghost" ] && [ -f "$keyingbin/FX-VOSKR.prm" ]; then
  echo "Opening the keying plug-ins' set-up dialogs..."
  shots="$out/keying-run"
  mkdir -p "$shots"
  for plugin in FX-VOSKR:composite FL-SPKLR:grain FX-LVLUX:correction; do
    file=${plugin%%:*}; effect=${plugin#*:}
    status=0
    plate=""; [ "$effect" = correction ] && plate=--clean-plate
    # In a folder of its own: a set-up may write the plug-in's preference file into the current folder.
    (cd "$shots" && "$build/wine-run" "$keyinghost" --plugin "$(winpath "$keyingbin/$file.prm")" --effect "$effect" \
      --size 720x486 --setup pictures --with-settings $plate --answer-boxes --name "$file" --out "$(winpath "$shots")" \
      --report "$(winpath "$out/keying-$file-report.txt")") >/dev/null || status=$?
    picture=$(find "$shots" -name "$file-voskar-*.bmp" | head -n1)
    if [ "$status" -ne 0 ] || [ -z "$picture" ]; then
      echo "demo: the $file set-up dialog was not pictured (exit code $status); see ${out#$root/}/keying-$file-report.txt" >&2
      exit 1
    fi
    python3 "$root/tools/bmp2png.py" "$picture" "$out/keying-$file-dialog.png"
    echo "  ${out#$root/}/keying-$file-dialog.png"
  done
  rm -rf "$shots"
else
  echo "demo: no Xvfb or no keying host, so no pictures of the keying dialogs" >&2
fi
if [ -f "$avxhost" ]; then
  echo "Rendering the views of the AVX keying plug-ins..."
  for plugin in Voskar Specklor Levelux; do
    status=0
    plate=""; [ "$plugin" = Levelux ] && plate=--clean-plate
    "$build/wine-run" "$avxhost" --plugin "$(winpath "$keyingbin/$plugin.avx")" --size 720x486 --name "avx-$plugin" $plate \
      --out "$(winpath "$out")" --report "$(winpath "$out/avx-$plugin-report.txt")" >/dev/null || status=$?
    views=$(find "$out" -name "avx-$plugin-view*.bmp" | sort)
    if [ "$status" -ne 0 ] || [ -z "$views" ]; then
      echo "demo: the $plugin.avx views failed (exit code $status); see ${out#$root/}/avx-$plugin-report.txt" >&2
      exit 1
    fi
    for f in $views; do
      python3 "$root/tools/bmp2png.py" "$f" "${f%.bmp}.png" && rm -f "$f"
      echo "  ${out#$root/}/$(basename "${f%.bmp}.png")"
    done
  done
fi

# The editor on a hosted plug-in's page: a set-up call on the hosted plug-in effect, with the
# stand-in plug-in declaring its demonstration page (a "Channels" pop-up, a slider, a colour and a
# check box "Bypass"), plays a session that selects the plug-in track, opens the pop-up (its menu showing
# the plug-in's choices), clicks "Green only" in it and ends with OK. The pictures are kept as
# out/demo/hosted-editor-<n>-<step>-*.png.
if [ -n "$xpid" ] && [ -f "$out/hosted-plugin.zfx" ]; then
  echo "Editing demo/effects/hosted-plugin.txt's plug-in page in the editor..."
  shots="$out/hosted-editor-run"
  mkdir -p "$shots"
  status=0
  ZFX_FAKE_AE_PAGE=1 "$build/wine-run" "$host" --prm "$(winpath "$prm")" --engine "$(winpath "$engine")" \
    --setup hosted-session --size 720x486 --frames 40 --times 0.75 --hosted-plugin "$hosted" \
    --out "$(winpath "$shots")" --name hosted-editor --report "$(winpath "$out/hosted-editor-report.txt")" \
    "$(winpath "$out/hosted-plugin.zfx")" || status=$?
  forget_preferences
  pictures=$(find "$shots" -name 'hosted-editor-*.bmp' | sort)
  if [ "$status" -ne 0 ] || [ -z "$pictures" ] || ! tr -d '\r' <"$out/hosted-editor-report.txt" | grep -q '^setup=0$' ||
    ! tr -d '\r' <"$out/hosted-editor-report.txt" | grep -q '^session.steps=.*;ok$'; then
    echo "demo: the hosted page's editor session failed (exit code $status); see ${out#$root/}/hosted-editor-report.txt" >&2
    exit 1
  fi
  for f in $pictures; do
    png="$out/$(basename "$f" .bmp).png"
    python3 "$root/tools/bmp2png.py" "$f" "$png"
    echo "  ${png#$root/}"
  done
  rm -rf "$shots"
fi

# The vector renderer: the stand-in 3D program loads Strokon3D.dlr and renders its small scene (a
# lit box and a sphere before a camera) to the screen output and, in the same run, to an SWF
# movie. The screen picture is kept as out/demo/vector-screen.png, and the movie as the Ruffle
# player shows it in headless Chromium as out/demo/vector-player.png.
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
  # The program as its user sees it: the plug-in's menu open over the main window and its style
  # page, advanced block shown, in the command panel (Box01 selected).
  if [ -n "$xpid" ]; then
    "$build/wine-run" "$maxhost" --dlr "$(winpath "$build/testhosts/bin/Strokon3D.dlr")" --ui --select Box01 \
      --picture "$(winpath "$out/max-program.bmp")" --report "$(winpath "$out/max-program-report.txt")" &&
      python3 "$root/tools/bmp2png.py" "$out/max-program.bmp" "$out/max-program.png" && rm -f "$out/max-program.bmp" &&
      echo "  ${out#$root/}/max-program.png" || { echo "demo: the 3D program's picture failed" >&2; exit 1; }
  fi
  player_modules="$build/player"
  [ -d "$player_modules/node_modules/@ruffle-rs/ruffle" ] || player_modules="$root/build/player"
  if [ -d "$player_modules/node_modules/@ruffle-rs/ruffle" ] && [ -x /usr/bin/chromium ] && command -v node >/dev/null; then
    node - "$out/vector.swf" "$out/vector-player.png" 480 360 "$player_modules" <<'SCRIPT' || echo "demo: the player's screenshot failed" >&2
// Shows the movie at 1:1 in the Ruffle player inside headless Chromium and saves the stage.
const fs = require('fs'), http = require('http'), os = require('os'), path = require('path');
const [swf, png, width, height, modules] = process.argv.slice(2);
const puppeteer = require(path.join(modules, 'node_modules', 'puppeteer-core'));
const ruffle = path.join(modules, 'node_modules', '@ruffle-rs', 'ruffle');
const server = http.createServer((request, response) => {
  const url = request.url.split('?')[0];
  const types = {'.js': 'text/javascript', '.wasm': 'application/wasm', '.swf': 'application/x-shockwave-flash'};
  let file = url === '/movie.swf' ? swf : url.startsWith('/ruffle/') ? path.join(ruffle, path.basename(url)) : null;
  if (url === '/') {
    response.writeHead(200, {'Content-Type': 'text/html'});
    response.end('<!doctype html><html><head><style>html,body{margin:0;padding:0;overflow:hidden}</style>' +
                 '<script src="/ruffle/ruffle.js"></script></head><body></body></html>');
    return;
  }
  if (file === null || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
  response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});
(async () => {
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zfx-demo-player-'));
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', ignoreDefaultArgs: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--hide-scrollbars',
           '--mute-audio', 'about:blank'], timeout: 60000});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: +width, height: +height, deviceScaleFactor: 1});
    await page.goto(`http://127.0.0.1:${server.address().port}/`, {waitUntil: 'load'});
    await page.waitForFunction(() => window.RufflePlayer && window.RufflePlayer.newest, {timeout: 30000});
    await page.evaluate(async (w, h) => {
      const player = window.RufflePlayer.newest().createPlayer();
      Object.assign(player.style, {width: `${w}px`, height: `${h}px`, display: 'block'});
      document.body.appendChild(player);
      await player.ruffle().load({url: '/movie.swf', autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false,
        letterbox: 'off', contextMenu: 'off', scale: 'noScale', forceScale: true, logLevel: 'error'});
    }, +width, +height);
    // The player draws when it is ready: give it time to show the first frame.
    await new Promise(resolve => setTimeout(resolve, 5000));
    fs.writeFileSync(png, await page.screenshot({type: 'png', clip: {x: 0, y: 0, width: +width, height: +height}}));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})().catch(e => { console.error(e.message); process.exit(1); });
SCRIPT
    [ -f "$out/vector-player.png" ] && echo "  ${out#$root/}/vector-player.png"
  else
    echo "demo: no player for the movie's screenshot (scripts/setup.sh installs it)" >&2
  fi
fi
