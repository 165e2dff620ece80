#!/bin/sh
# Installs the Debian packages that a build needs, skipping those already
# there. Usage: setup-debian.sh GROUP...  (groups: build, test, fuzz, windows)
set -eu

packages_build="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-tools-dev
    qt6-tools-dev-tools qt6-l10n-tools openjdk-17-jdk-headless"
packages_test="xvfb xauth xdotool x11-utils binutils-mingw-w64-x86-64"
packages_fuzz="clang-14 libclang-rt-14-dev"
# wine64-preloader: without it a Wine process now and then fails to start
# (see the README's Windows section).
packages_windows="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
    wine64-preloader xz-utils xvfb xdotool"

wanted=""
for group in "$@"; do
    case "$group" in
        build) wanted="$wanted $packages_build" ;;
        test) wanted="$wanted $packages_test" ;;
        fuzz) wanted="$wanted $packages_fuzz" ;;
        windows) wanted="$wanted $packages_windows" ;;
        *) echo "setup-debian.sh: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=""
for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "setup-debian.sh: these packages are missing; run as root to install them:$missing" >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing </dev/null
