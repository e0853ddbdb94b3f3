#!/usr/bin/env bash
# The Windows build under Wine: cross-builds tagnix.exe and the GoogleTest
# binaries with the windows preset, runs the .exe tests, then the end-to-end
# suite (built for Linux by the dev preset) against tagnix.exe, with Wine's
# own cmd.exe as COMSPEC. One private Wine prefix under the build folder and
# one wineserver for the whole run; exactly that server is stopped at the end.
# TAGNIX_WINE_SIZE=PERCENT runs the three long tests at that share of their
# size, for a quicker local run; under CI they always run whole.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-6}
if [ -n "${CI:-}" ]; then
  unset TAGNIX_WINE_SIZE
fi
windows=$PWD/build/windows # the windows preset's build folder

cmake --preset windows
cmake --build --preset windows -j"$jobs"
# The suite that drives tagnix.exe runs on Linux.
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs" --target e2e_wine_test

export WINEPREFIX="$windows/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installers: there is no display and no network.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine converts the command line by the Unix locale: names are UTF-8.
export LANG=C.UTF-8
unset LC_ALL DIRCMD
mkdir -p "$WINEPREFIX"

wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
stop_server() {
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT

# Wine's own services start with the first program and live as long as the
# server: started here, they hold no pipe of ctest or of a test open.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== initialising the Wine prefix"
  wineboot -i </dev/null >/dev/null 2>&1
fi
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
# Wine sets COMSPEC from the registry over the Unix environment's: without the
# registry value, each test's COMSPEC (or none) is what the program sees.
wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' \
  /v ComSpec /f </dev/null >/dev/null 2>&1 || true
# Wine hides a file whose name begins with a dot; Windows does not.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1

echo "== Windows unit tests under Wine"
ctest --preset windows

echo "== Windows end to end under Wine${TAGNIX_WINE_SIZE:+ (the three long tests at $TAGNIX_WINE_SIZE % of their size)}"
# Through a runner that starts the program once more when Wine could not start
# it at all, with and without a console.
TAGNIX_E2E_RUNNER="$PWD/tests/wine_run.sh" \
TAGNIX_WINE="$PWD/tests/wine_run.sh" \
TAGNIX_E2E_BINARY="$windows/tagnix.exe" \
COMSPEC='C:\windows\system32\cmd.exe' \
  build/dev/tests/e2e_wine_test
