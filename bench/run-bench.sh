#!/bin/sh
# Launch benchmark: builds the launcher, the demo installer and the helpers
# in bench/, then times the launcher against "java -jar" and a bare Qt
# application and measures its own CPU time and peak memory. See README.md.
# Usage: bench/run-bench.sh [RUNS]   (rounds of timing, default 15)
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
runs="${1:-15}"
./scripts/setup-debian.sh build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target launcher demo-installer >/dev/null
cmake -S bench -B build-bench -G Ninja >/dev/null
cmake --build build-bench >/dev/null

java_home="$(dirname "$(dirname "$(readlink -f "$(command -v java)")")")"
[ -x "$java_home/bin/java" ] || { echo "run-bench.sh: no java on PATH" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/demo" "$work/sleep"
printf 'jar = %s\n' "$root/example/demo-installer.jar" >"$work/demo/launcher.ini"
printf 'jar = %s\n' "$root/build-bench/sleeping-installer.jar" >"$work/sleep/launcher.ini"

# The same platform plug-in for every Qt program; without a display it is
# the off-screen one.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
     "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
     "Linux $(uname -r), Qt platform ${QT_QPA_PLATFORM:-xcb}, load average $(cut -d" " -f1-3 /proc/loadavg)"
echo "Java: $java_home ($("$java_home/bin/java" -version 2>&1 | head -n 1))"
echo
build-bench/launchbench \
    --launcher "$root/build/src/launcher" --bare-qt "$root/build-bench/bare-qt" \
    --java-home "$java_home" --demo-dir "$work/demo" --demo-jar "$root/example/demo-installer.jar" \
    --sleep-dir "$work/sleep" --self-usage "$root/build-bench/libselfusage.so" \
    --scratch "$work" --runs "$runs" --warmup 3 --usage-runs 10 --sleep-seconds 3
