#!/bin/sh
# Builds the Windows launcher and runs its tests under Wine: in a fresh Wine
# prefix, with an X display of its own (Wine needs one as soon as a program
# runs an event loop).
set -eu
cd "$(dirname "$0")/.."

# Every step that fails says which it was and how it ended; a bare exit
# status after Wine's start-up messages tells nobody anything.
step_failed() {
    description=$1 status=$2
    how="ended with status $status"
    # timeout's status
    [ "$status" != 124 ] || how="timed out"
    echo "test-windows.sh: step failed: $description: $how" >&2
    exit 1
}

# Runs a step with its output shown as it comes.
step() {
    description=$1
    shift
    "$@" || step_failed "$description" "$?"
}

# Runs a step whose output matters only when it fails (Wine's reg prints its
# errors on standard output).
quiet_step() {
    description=$1
    shift
    "$@" >"$work/step.log" 2>&1 || {
        status=$?
        cat "$work/step.log" >&2
        step_failed "$description" "$status"
    }
}

step "installing the packages" ./scripts/setup-debian.sh build windows
step "building the Windows launcher" ./scripts/build-windows.sh

work=$(mktemp -d) || step_failed "making a scratch folder" "$?"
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
        cat "$work/xvfb.log" >&2
        echo "test-windows.sh: step failed: starting Xvfb: no display after 10 s" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

# Wine's own error messages only: a Wine program that cannot start says no
# more than that.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all,err+all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
quiet_step "making the Wine prefix (wineboot)" \
    env WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wine wineboot --init
# Then one server for the whole run (cleanup ends it): a test that starts
# Wine just as the server of the test before shuts down could otherwise fail.
quiet_step "waiting for wineboot's server to end" timeout 60 wineserver -w
quiet_step "starting the Wine server" wineserver -p
# Wine passes no QT_* variable from the host; without this one, Qt's test
# output would go to the debugger, as these processes have no console window.
quiet_step "setting QT_FORCE_STDERR_LOGGING in the Wine registry" \
    timeout 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f

# The tests find the Qt DLLs (Qt6Test among them) in Qt's own folder, which
# Wine reaches through drive Z:. launcher.exe is run without it, from its
# deployed folder.
export WINEPATH="Z:\\opt\\qt6-mingw64\\bin"
step "the Windows tests" ctest --test-dir build-win --output-on-failure -j "$(nproc)" --timeout 300
