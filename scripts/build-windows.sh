#!/bin/sh
# Cross-builds the Windows launcher (64-bit, MinGW-w64) into build-win/ and
# puts the Qt and MinGW runtime DLLs and the platform plugins beside
# build-win/launcher.exe, so that the folder runs as it is on Windows or
# under Wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh build windows

# Qt for Windows comes with the repo; it was built for this prefix.
qt_prefix=/opt/qt6-mingw64
qt_tarball=third_party/qt6-mingw64/qt6-mingw64.tar.xz
qt_stamp="$qt_prefix/.unpacked-from-sha256"
qt_sum=$(sha256sum "$qt_tarball" | cut -d' ' -f1)
if [ "$(cat "$qt_stamp" 2>/dev/null)" != "$qt_sum" ]; then
    if [ ! -w "$(dirname "$qt_prefix")" ]; then
        echo "build-windows.sh: $qt_prefix must be unpacked once; run as root" >&2
        exit 1
    fi
    echo "Unpacking Qt for Windows to $qt_prefix"
    rm -rf "$qt_prefix"
    tar -C "$(dirname "$qt_prefix")" -xJf "$qt_tarball"
    echo "$qt_sum" > "$qt_stamp"
fi

cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DLAUNCHER_BUILD_EXAMPLE=OFF >/dev/null
cmake --build build-win

# What launcher.exe needs at run time, beside it (every executable of the
# build, the tests too, lands in build-win/ itself).
deploy=build-win
for dll in Qt6Core Qt6Gui Qt6Widgets libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
    cp -u "$qt_prefix/bin/$dll.dll" "$deploy/"
done
mkdir -p "$deploy/platforms" "$deploy/styles"
cp -u "$qt_prefix/plugins/platforms/qwindows.dll" \
      "$qt_prefix/plugins/platforms/qoffscreen.dll" "$deploy/platforms/"
cp -u "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$deploy/styles/"
echo "Built $deploy/launcher.exe"
