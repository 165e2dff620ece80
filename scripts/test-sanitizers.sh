#!/bin/sh
# Builds the whole tree with AddressSanitizer (leak checks included) and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there. Any
# report ends the program that made it with status 86, which fails its test.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build test

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_BUILD_EXAMPLE=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build build-asan

export ASAN_OPTIONS="detect_leaks=1:exitcode=86:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$PWD/sanitizers/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
