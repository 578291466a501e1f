#!/usr/bin/env bash
# Runs a Windows program under wine on a screen of another density: in a wine prefix of its own
# whose LogPixels is DPI, removed afterwards. Usage: AtDpi.sh DPI PROGRAM [ARGUMENTS...]
# With BRIGHTNESS_TEST_MING_FACE set, the prefix maps 細明體, which Wine has not, to that face.
set -euo pipefail
dpi=$1
shift
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brightness-dpi.XXXXXX")
# The test program reads the density it was started for.
export BRIGHTNESS_TEST_DPI=$dpi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
# The prefix's services write to a file, so that no pipe of the caller's waits on them.
wineserver -p >"$WINEPREFIX/wineserver.log" 2>&1 </dev/null
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >>"$WINEPREFIX/wineserver.log" 2>&1 </dev/null
if [ -n "${BRIGHTNESS_TEST_MING_FACE:-}" ]; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 細明體 /t REG_SZ \
    /d "$BRIGHTNESS_TEST_MING_FACE" /f >>"$WINEPREFIX/wineserver.log" 2>&1 </dev/null
fi
wine "$@"
