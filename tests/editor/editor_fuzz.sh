#!/usr/bin/env bash
# Runs the editor under EVENTS random user events for each effect (the default effect and every
# demo effect, or those named), JOBS at a time, each lane under its own Xvfb and its own copy of the
# build's Wine prefix (its own preferences file and desktop), with the system's heap tail checking
# (see heap_checked_run.sh) besides the run's own freed-block check. Prints one
# line per effect: seed, events sent, runs, dialogs, crashes, hangs, leaks, Undo-all and Redo-all
# mismatches, seconds and events per second; then, for each failure, its report (seed, event, the
# last events). Effect n takes the seed SEED+n. Exits 1 when any run failed.
# usage: editor_fuzz.sh BUILD_DIR EVENTS SEED [JOBS] [EFFECT,EFFECT...]
# (EDITOR_TESTS_EXE: another copy of editor_tests.exe to run, so that the build can go on meanwhile)
set -uo pipefail
build=$(realpath "$1"); events=$2; seed=$3; jobs=${4:-1}; only=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=${EDITOR_TESTS_EXE:-$build/tests/editor/editor_tests.exe}
[ -f "$exe" ] || { echo "editor fuzz: $exe is missing; build first" >&2; exit 1; }
. "$build/wine-env.sh"
export WINEDEBUG=-all
bash "$root/scripts/wine-prefix.sh"
WINEPREFIX="$WINEPREFIX" wineserver -w
effects=default
for f in "$root"/demo/effects/*.txt; do effects="$effects $(basename "$f" .txt)"; done
[ -n "$only" ] && effects=${only//,/ }
out=$(mktemp -d /tmp/editor-fuzz.XXXXXX)
base_prefix=$WINEPREFIX

# One lane: its own display and prefix, its effects one after another.
lane() {
  local slot=$1; shift
  local prefix="$out/prefix-$slot" disp="" xpid
  cp -a "$base_prefix" "$prefix"
  for n in $(seq $((300 + slot * 20)) $((319 + slot * 20))); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then disp=$n; break; fi
  done
  Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
  # FLG_HEAP_ENABLE_TAIL_CHECK for the test program's image: the run walks the heaps after every
  # block of events and so finds a write past a block. On the lane's display: the prefix's desktop
  # is made by the first program that starts in it.
  DISPLAY=:$disp WINEPREFIX="$prefix" "$ZFX_WINE" reg add \
    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\$(basename "$exe")" \
    /v GlobalFlag /t REG_DWORD /d 0x10 /f >/dev/null 2>&1
  for item in "$@"; do
    local effect=${item%%:*} s=${item##*:} start=$SECONDS
    (cd "$(dirname "$exe")" && DISPLAY=:$disp WINEPREFIX="$prefix" ZFX_EDITOR_FUZZ_SEED=$s \
       ZFX_EDITOR_FUZZ_EVENTS=$events ZFX_EDITOR_FUZZ_EFFECTS=$effect ZFX_EDITOR_FUZZ_STRICT_UNDO=1 ZFX_EDITOR_FUZZ_STRICT_LEAKS=1 WINEDEBUG=-all,err+heap \
       "$ZFX_WINE" "$exe" --gtest_filter='EditorFuzzRunTest.Random*' >"$out/$effect.log" 2>&1)
    echo "$? $((SECONDS - start))" >"$out/$effect.rc"
  done
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
  kill $xpid >/dev/null 2>&1; wait $xpid 2>/dev/null
  rm -rf "$prefix"
}

n=0; declare -a lanes
for effect in $effects; do
  lanes[$((n % jobs))]="${lanes[$((n % jobs))]:-} $effect:$((seed + n))"
  n=$((n + 1))
done
for slot in "${!lanes[@]}"; do
  # shellcheck disable=SC2086
  lane "$slot" ${lanes[$slot]} &
done
wait

status=0
printf '%-18s %7s %8s %5s %8s %6s %5s %5s %9s %9s %8s %8s\n' effect seed events runs dialogs crash hang leak \
  undo-all redo-all seconds events/s
n=0
for effect in $effects; do
  s=$((seed + n)); n=$((n + 1))
  log="$out/$effect.log"; tr -d '\r' <"$log" >"$log.txt" 2>/dev/null
  read -r rc seconds <"$out/$effect.rc"
  summary=$(grep "^editor fuzz: effect $effect, seed $s:" "$log.txt" | tail -1)
  get() { echo "$summary" | sed -n "s/.*[:,] $1 \([^ ,]*\).*/\1/p"; }
  sent=$(get events)
  crash=0; hang=0; leak=0
  grep -q '^editor fuzz: fault\|^err:heap\|written after it was freed\|freed twice\|failed its check' "$log.txt" && crash=1
  grep -q '^editor fuzz: hang' "$log.txt" && hang=1
  grep -q 'objects or memory grew\|the closed editor left [0-9]' "$log.txt" && leak=1
  note=""
  if [ -z "$summary" ]; then
    # The run ended before its report: the event its crash or hang report names, else (a run
    # stopped from outside) the last progress line's.
    sent=$(grep -o 'seed [0-9]*, event [0-9]*' "$log.txt" | tail -1 | sed 's/.*event //')
    if [ -n "$sent" ] || [ "$rc" != 143 ]; then
      [ "$hang" = 0 ] && crash=1
    else
      sent=$(grep -o '^editor fuzz: progress seed [0-9]*, events [0-9]*' "$log.txt" | tail -1 | sed 's/.*events //')
      note="(stopped before its end)"
    fi
  fi
  undo=$(get undo-all); redo=$(get redo-all)
  rate=$(awk -v e="${sent:-0}" -v t="$seconds" 'BEGIN { printf "%.1f", (t > 0 ? e / t : 0) }')
  printf '%-18s %7s %8s %5s %8s %6s %5s %5s %9s %9s %8s %8s %s\n' "$effect" "$s" "${sent:-?}" "$(get runs)" \
    "$(get dialogs)" $crash $hang $leak "${undo:-?}" "${redo:-?}" "$seconds" "$rate" "$note"
  if [ -n "$note" ]; then
    status=1
  elif [ "$rc" != 0 ] || [ -z "$summary" ] || [ $crash$hang$leak != 000 ]; then
    grep -A30 'FAILED\|^editor fuzz: fault\|^editor fuzz: hang\|^err:heap' "$log.txt" | head -40 | sed 's/^/    /'
    status=1
  fi
done
echo "editor fuzz: logs in $out"
exit $status
