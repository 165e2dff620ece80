#!/bin/sh
# Builds the launcher and the demo installer, then starts the launcher in
# example/, where its launcher.ini names the demo installer jar.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target launcher demo-installer

cd example
# Without a display the launcher still runs; any window stays off screen.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
status=0
../build/src/launcher || status=$?
echo "launcher exit status: $status"
exit "$status"
