#!/bin/bash
# Whole runs of the real launcher.exe under Wine, driven from outside: a fake
# java.exe (the argument recorder) found through JAVA_HOME, a fake xdg-open at
# the end of the download hand-off, windows found by their titles and answered
# with keys through xdotool.
# Usage: launcher_runs_windows.sh CASE, with LAUNCHER_EXE, ARGRECORDER_EXE,
# FAKEBIN_DIR and SCREENSHOT_DIR set by CTest, and WINEPREFIX and DISPLAY by
# scripts/test-windows.sh. Every wait has a deadline: a hung run fails.
set -euo pipefail

case_name=$1
: "${LAUNCHER_EXE:?}" "${ARGRECORDER_EXE:?}" "${FAKEBIN_DIR:?}" "${SCREENSHOT_DIR:?}"
: "${WINEPREFIX:?run through scripts/test-windows.sh}" "${DISPLAY:?run through scripts/test-windows.sh}"

fail() {
    echo "FAIL: $case_name: $*" >&2
    exit 1
}

work=$(mktemp -d)
launcher_pid=
cleanup() {
    [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

windows_path() {
    winepath -w "$1" 2>/dev/null
}

# A folder to start the launcher in, with its settings and a JDK whose java.exe
# records how it was started.
mkdir -p "$work/run" "$work/jdk/bin"
cp "$ARGRECORDER_EXE" "$work/jdk/bin/java.exe"
address='https://example.org/get?os=windows&arch=x64'
printf 'jar = my installer.jar\ndownload = "%s"\n' "$address" > "$work/run/launcher.ini"
record="$work/java-record"
export JAVA_HOME WINDOWS_ARGRECORDER_OUTPUT
JAVA_HOME=$(windows_path "$work/jdk")
WINDOWS_ARGRECORDER_OUTPUT=$(windows_path "$record")
# Wine's rundll32 url.dll,FileProtocolHandler ends in the host's xdg-open.
export PATH="$FAKEBIN_DIR:$PATH" FAKE_XDG_OPEN_RECORD="$work/xdg-open-record"
dialog_title='Quorvel launcher'

start_launcher() {
    # Only what is deployed beside launcher.exe counts.
    (cd "$work/run" && exec env -u WINEPATH wine "$LAUNCHER_EXE") &
    launcher_pid=$!
}

# Waits for the launcher to end and checks its exit status.
expect_status() {
    local expected=$1 deadline=$((SECONDS + 60))
    while kill -0 "$launcher_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the launcher did not end"
        sleep 0.2
    done
    local status=0
    wait "$launcher_pid" || status=$?
    launcher_pid=
    [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"
}

# Prints the id of the visible window with exactly this title once it shows;
# a second argument names a window id that does not count.
find_window() {
    local title=$1 other=${2:-} deadline=$((SECONDS + 60)) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "${other:-none}" \
            | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended without showing \"$title\""
        sleep 0.2
    done
    fail "no window \"$title\" showed"
}

screenshot() {
    mkdir -p "$SCREENSHOT_DIR"
    if command -v import >/dev/null; then
        timeout 30 import -window root "$SCREENSHOT_DIR/$1.png" || true
    fi
}

press() {
    local window=$1
    shift
    timeout 10 xdotool windowfocus --sync "$window"
    timeout 10 xdotool key "$@"
}

# The arguments the fake java received, one per line.
recorded_arguments() {
    [ -f "$record" ] || fail "java was not started"
    tr '\0' '\n' < "$record" | tail -n +3
}

recorded_console_window() {
    tr '\0' '\n' < "$record" | sed -n 2p
}

case "$case_name" in
installer-succeeds)
    export WINDOWS_ARGRECORDER_EXIT=0
    start_launcher
    expect_status 0
    # JAVA_HOME holds bin\java.exe; java is started as JAVA_HOME/bin/java,
    # which Windows completes with .exe.
    expected=$(printf '%s\n' "$JAVA_HOME\\bin\\java" -jar "my installer.jar")
    [ "$(recorded_arguments)" = "$expected" ] \
        || fail "java got: $(recorded_arguments | tr '\n' '|')"
    # A console program started by a GUI program gets a console window of
    # its own unless it is created without one. (Wine gives none either way;
    # Windows does.)
    [ "$(recorded_console_window)" = 0 ] || fail "java got a console window"
    ;;
installer-fails)
    export WINDOWS_ARGRECORDER_EXIT=3
    start_launcher
    box=$(find_window Error)
    screenshot installer-fails
    press "$box" Return
    expect_status 1
    ;;
no-runtime-quit)
    unset JAVA_HOME
    start_launcher
    dialog=$(find_window "$dialog_title")
    screenshot no-runtime-dialog
    press "$dialog" alt+q
    expect_status 1
    [ ! -f "$record" ] || fail "java was started"
    ;;
download-searches-again)
    unset JAVA_HOME
    start_launcher
    dialog=$(find_window "$dialog_title")
    # The shipped runtime is not offered (no jre setting): Down goes from the
    # first choice to the download.
    press "$dialog" Down
    screenshot download-chosen
    press "$dialog" Return
    deadline=$((SECONDS + 60))
    until [ -s "$FAKE_XDG_OPEN_RECORD" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the web handler was not reached"
        sleep 0.2
    done
    [ "$(cat "$FAKE_XDG_OPEN_RECORD")" = "1 $address" ] \
        || fail "the web handler got: $(cat "$FAKE_XDG_OPEN_RECORD")"
    # The search found nothing again, so a new dialog asks again.
    again=$(find_window "$dialog_title" "$dialog")
    screenshot dialog-again
    press "$again" alt+q
    expect_status 1
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS: $case_name"
