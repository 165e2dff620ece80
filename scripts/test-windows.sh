#!/bin/sh
# Builds the Windows launcher and runs its tests under Wine: in a fresh Wine
# prefix, with an X display of its own (Wine needs one as soon as a program
# runs an event loop).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build windows
./scripts/build-windows.sh

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    timeout 60 wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "test-windows.sh: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wine wineboot --init
# Then one server for the whole run (cleanup ends it): a test that starts
# Wine just as the server of the test before shuts down could otherwise fail.
timeout 60 wineserver -w
wineserver -p
# Wine passes no QT_* variable from the host; without this one, Qt's test
# output would go to the debugger, as these processes have no console window.
timeout 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null

# The tests find the Qt DLLs (Qt6Test among them) in Qt's own folder, which
# Wine reaches through drive Z:. launcher.exe is run without it, from its
# deployed folder.
export WINEPATH="Z:\\opt\\qt6-mingw64\\bin"
ctest --test-dir build-win --output-on-failure -j "$(nproc)" --timeout 300
