#!/bin/sh
# Builds and runs every test: the native build, then the others in turn.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build test
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
./scripts/test-linux.sh
./scripts/test-windows.sh
./scripts/test-fuzz.sh
./scripts/test-sanitizers.sh
