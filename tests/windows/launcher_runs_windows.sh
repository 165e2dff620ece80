#!/bin/bash
# Whole runs of the real launcher.exe under Wine, driven from outside: a fake
# java.exe (the argument recorder) found through JAVA_HOME or the registry,
# or picked in Wine's own file chooser; a shipped runtime installer that
# registers such a java.exe; a fake xdg-open at the end of the download
# hand-off; windows found by their titles and answered with keys through
# xdotool.
# Usage: launcher_runs_windows.sh CASE, with LAUNCHER_EXE, ARGRECORDER_EXE,
# RUNTIMESETUP_EXE, FAKEBIN_DIR and SCREENSHOT_DIR set by CTest, and
# WINEPREFIX and DISPLAY by scripts/test-windows.sh. Every wait has a
# deadline: a hung run fails.
set -eEuo pipefail
# A command that fails inside $(...) fails the run too.
shopt -s inherit_errexit

case_name=$1
# A command that fails ends the run; say which.
trap 'echo "FAIL: $case_name: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR
: "${LAUNCHER_EXE:?}" "${ARGRECORDER_EXE:?}" "${RUNTIMESETUP_EXE:?}" "${FAKEBIN_DIR:?}" "${SCREENSHOT_DIR:?}"
: "${WINEPREFIX:?run through scripts/test-windows.sh}" "${DISPLAY:?run through scripts/test-windows.sh}"

fail() {
    echo "FAIL: $case_name: $*" >&2
    exit 1
}

work=$(mktemp -d)
launcher_pid=
runtime_key='HKLM\SOFTWARE\JavaSoft\Java Runtime Environment'
registry_used=
# launcher.exe and every process it starts carry this in their environment.
run_mark="WINDOWS_LAUNCHER_RUN=$work"

# The live processes of this run, launcher.exe and what it started: Wine
# starts a Windows program's children outside our process tree, so they are
# found by the mark. Wine's own services (under C:\windows) may have
# inherited it when the launcher started them; they serve every test and
# stay.
run_processes() {
    local environ pid stat command
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        grep -qzxF "$run_mark" "$environ" 2>/dev/null || continue
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        # A zombie can do nothing more. (The name in parentheses may hold
        # blanks: "Java Setup.exe".)
        stat=${stat##*) }
        [ "${stat%% *}" != Z ] || continue
        command=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null) || continue
        [[ $command != 'C:\windows\'* ]] || continue
        echo "$pid"
    done
}

# Ends the launcher and whatever it started, and waits until they are gone:
# a Java Setup.exe left running could register a runtime after the cleanup.
end_run_processes() {
    local pids deadline=$((SECONDS + 30))
    if [ -n "$launcher_pid" ]; then
        kill -KILL "$launcher_pid" 2>/dev/null || true
        wait "$launcher_pid" 2>/dev/null || true
        launcher_pid=
    fi
    while pids=$(run_processes) && [ -n "$pids" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "FAIL: $case_name: processes of the run would not end:" $pids >&2
            return 1
        fi
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null || true
        sleep 0.2
    done
}

cleanup() {
    local status=$?
    end_run_processes || status=1
    # The registry outlives the run: what a case registered must go, or the
    # next test would find it.
    if [ -n "$registry_used" ]; then
        # (A subshell: a failing Wine tool ends it, not the cleanup.)
        (
            forget_registered_runtimes
            if registered_in 32 || registered_in 64; then
                fail "a registered runtime was left behind"
            fi
        ) || status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

# Runs a Wine tool (winepath, or reg through wine) and prints its standard
# output. A tool that fails fails the run, saying how it ended and all it
# printed, Wine's own error messages among them. (LC_ALL=C keeps reg's
# messages in English.)
wine_tool() {
    local status=0 how
    LC_ALL=C timeout 60 "$@" >"$work/tool-output" 2>"$work/tool-errors" || status=$?
    if [ "$status" != 0 ]; then
        how="ended with status $status"
        # timeout's status
        [ "$status" != 124 ] || how="timed out after 60 s"
        fail "\"$*\" $how; its output: $(cat "$work/tool-output" "$work/tool-errors")"
    fi
    cat "$work/tool-output"
}

windows_path() {
    wine_tool winepath -w "$1"
}

# Whether the runtime key exists in the registry's 32- or 64-bit view. Only
# reg's own answer for a missing key means absent: a query that fails in any
# other way (a time-out, a Wine error) fails the run, or the checks before
# and after a case could pass on an error.
registered_in() {
    local output status=0
    output=$(LC_ALL=C timeout 60 wine reg query "$runtime_key" "/reg:$1" 2>&1) || status=$?
    [ "$status" != 0 ] || return 0
    if [ "$status" = 1 ] && [[ $output == *'Unable to find the specified registry key'* ]]; then
        return 1
    fi
    fail "\"wine reg query\" in the $1-bit view ended with status $status; its output: $output"
}

forget_registered_runtimes() {
    local view
    for view in 32 64; do
        if registered_in "$view"; then
            wine_tool wine reg delete "$runtime_key" /f "/reg:$view" >/dev/null
        fi
    done
}

# For the cases that register a runtime: none may be there before, and only
# then is the registry this run's to clean up.
use_registry() {
    if registered_in 32 || registered_in 64; then
        fail "a runtime is registered already"
    fi
    registry_used=1
}

# A folder to start the launcher in, with its settings and a JDK whose java.exe
# records how it was started.
mkdir -p "$work/run" "$work/jdk/bin"
cp "$ARGRECORDER_EXE" "$work/jdk/bin/java.exe"
address='https://example.org/get?os=windows&arch=x64'
printf 'jar = my installer.jar\ndownload = "%s"\n' "$address" > "$work/run/launcher.ini"
record="$work/java-record"
export JAVA_HOME WINDOWS_ARGRECORDER_OUTPUT
jdk_windows=$(windows_path "$work/jdk")
JAVA_HOME=$jdk_windows
WINDOWS_ARGRECORDER_OUTPUT=$(windows_path "$record")
# Wine's rundll32 url.dll,FileProtocolHandler ends in the host's xdg-open.
export PATH="$FAKEBIN_DIR:$PATH" FAKE_XDG_OPEN_RECORD="$work/xdg-open-record"
dialog_title='Quorvel launcher'
chooser_title="Please select the 'java' executable program."

start_launcher() {
    # Only what is deployed beside launcher.exe counts.
    (cd "$work/run" && exec env -u WINEPATH "$run_mark" wine "$LAUNCHER_EXE") &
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

# Types text into a window, as a user would at its keyboard focus.
type_into() {
    timeout 10 xdotool windowfocus --sync "$1"
    timeout 60 xdotool type --delay 20 "$2"
}

# Checks the arguments the fake java received: the program, then -jar and
# the jar.
expect_java_run_as() {
    local expected
    expected=$(printf '%s\n' "$1" -jar "my installer.jar")
    [ "$(recorded_arguments)" = "$expected" ] \
        || fail "java got: $(recorded_arguments | tr '\n' '|')"
}

# Settings naming the shipped runtime installer: a program in a folder with a
# blank in its name, written with escaped quotes, and the folder to install
# the runtime to. Prints that folder, as a Windows path.
ship_runtime_installer() {
    local home
    mkdir -p "$work/run/runtime"
    cp "$RUNTIMESETUP_EXE" "$work/run/runtime/Java Setup.exe"
    home="$(windows_path "$work")\jre8"
    # In launcher.ini a backslash starts an escape: it is written twice.
    printf 'jre = \\"runtime/Java Setup.exe\\" %s\n' "${home//\\/\\\\}" >> "$work/run/launcher.ini"
    echo "$home"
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
    expect_java_run_as "$JAVA_HOME\\bin\\java"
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
registered-by-32-bit-installer)
    # The usual Java 8 install on a 64-bit office machine: its 32-bit
    # installer wrote to the registry's 32-bit view only.
    use_registry
    unset JAVA_HOME
    wine_tool wine reg add "$runtime_key" /v CurrentVersion /d 1.8 /reg:32 /f >/dev/null
    wine_tool wine reg add "$runtime_key\\1.8" /v JavaHome /d "$jdk_windows" /reg:32 /f >/dev/null
    start_launcher
    expect_status 0
    expect_java_run_as "$jdk_windows\\bin\\java"
    ;;
pick-java-by-hand)
    unset JAVA_HOME
    start_launcher
    dialog=$(find_window "$dialog_title")
    # The first choice is checked when the dialog opens.
    press "$dialog" Return
    chooser=$(find_window "$chooser_title")
    screenshot chooser
    type_into "$chooser" "$jdk_windows\\bin\\java.exe"
    press "$chooser" Return
    expect_status 0
    expect_java_run_as "$jdk_windows\\bin\\java.exe"
    ;;
pick-java-cancelled)
    unset JAVA_HOME
    start_launcher
    dialog=$(find_window "$dialog_title")
    press "$dialog" Return
    chooser=$(find_window "$chooser_title")
    press "$chooser" Escape
    # An empty name cannot be started.
    box=$(find_window Error)
    press "$box" Return
    expect_status 1
    [ ! -f "$record" ] || fail "java was started"
    ;;
shipped-runtime-installs)
    use_registry
    unset JAVA_HOME
    home=$(ship_runtime_installer)
    # The runtime the installer carries.
    cp "$ARGRECORDER_EXE" "$work/run/runtime/java.exe"
    start_launcher
    dialog=$(find_window "$dialog_title")
    press "$dialog" Down
    screenshot shipped-runtime-chosen
    press "$dialog" Return
    # The search after the installation finds the runtime it registered, and
    # the installer runs with it without another dialog.
    expect_status 0
    expect_java_run_as "$home\\bin\\java"
    ;;
shipped-runtime-fails)
    use_registry
    unset JAVA_HOME
    home=$(ship_runtime_installer)
    # This time the installer carries no runtime: it makes its folders, then
    # fails.
    start_launcher
    dialog=$(find_window "$dialog_title")
    press "$dialog" Down
    press "$dialog" Return
    box=$(find_window Error)
    screenshot shipped-runtime-failed
    press "$box" Return
    expect_status 1
    [ -d "$work/jre8/bin" ] || fail "the runtime installer did not run with its argument"
    [ ! -f "$record" ] || fail "java was started"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS: $case_name"
