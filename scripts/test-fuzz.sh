#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time. Fails on any
# crash, sanitizer report, leak, time-out or broken invariant; the input that
# caused it is kept under build-fuzz/findings/.
# FUZZ_SECONDS sets the time per target (default 60).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build fuzz
seconds="${FUZZ_SECONDS:-60}"

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz

# Allocation stacks of two frames: the fast unwinder reads garbage past Qt's
# frames (built without frame pointers), and every such "new" stack would be
# kept, so memory would grow by about 1 GB a minute and end in a false
# out-of-memory report. Reports still show the full stack of the fault.
export ASAN_OPTIONS="malloc_context_size=2"
mkdir -p build-fuzz/findings
for target in settings commandline; do
    # New inputs go to the build folder; the committed seeds are only read.
    mkdir -p "build-fuzz/corpus/$target"
    echo "Fuzzing $target for ${seconds}s"
    "build-fuzz/${target}_fuzzer" \
        -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
        -dict="fuzz/$target.dict" \
        -artifact_prefix="build-fuzz/findings/$target-" \
        -print_final_stats=1 \
        "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
        2>"build-fuzz/$target.log" || {
            tail -n 60 "build-fuzz/$target.log" >&2
            echo "test-fuzz.sh: $target failed; the input is under build-fuzz/findings/" >&2
            exit 1
        }
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "build-fuzz/$target.log" || true
done
echo "fuzz: every target ran clean"
