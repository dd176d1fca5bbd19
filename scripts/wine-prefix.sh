#!/usr/bin/env bash
# Creates the Wine prefix named by WINEPREFIX once, of the architecture WINEARCH (win32 for the
# 32-bit build, win64 for the x86-64 one) with the loader ZFX_WINE (wine, or wine64 where 32-bit
# code cannot run): no Mono or Gecko, no crash dialog, unmanaged windows (Xvfb has no window
# manager, so managed windows wait for one when hidden).
set -u
export WINEARCH="${WINEARCH:-win32}" WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine="${ZFX_WINE:-wine}"
version=2
ready="$WINEPREFIX/.zfx-ready"
[ "$(cat "$ready" 2>/dev/null)" = "$version" ] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ "$(cat "$ready" 2>/dev/null)" = "$version" ] && exit 0
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
echo "$version" > "$ready"
