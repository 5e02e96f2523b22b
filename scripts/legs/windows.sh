# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# windows: the Windows builds (quorvane.exe, 32-bit x86 and 64-bit x86-64),
# their imports and resources, and a Wine prefix that runs both.
needs=()
packages=(cmake make binutils g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 icoutils)
run() {
    local toolchain processor dir
    for toolchain in mingw-i686:x86:build-windows mingw-x86_64:amd64:build-windows64; do
        IFS=: read -r toolchain processor dir <<<"$toolchain"
        cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$dir" -j "$(nproc)" >/dev/null
        scripts/check-imports.sh "$dir/quorvane.exe" "$processor"
        scripts/check-resources.sh "$dir/quorvane.exe" "$processor"
    done
    # A 64-bit prefix (wine64 is there), which runs both; each build started
    # once, so that the tests find both sides of the prefix ready.
    [ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver --wait; }
    grep -qx '#arch=win64' "$WINEPREFIX/system.reg" ||
        { echo "$WINEPREFIX is not a 64-bit Wine prefix" >&2; return 1; }
    for dir in build-windows build-windows64; do
        wine "$dir/quorvane.exe" | tr -d '\r' | grep -qx 'file not specified' ||
            { echo "$dir/quorvane.exe does not run under Wine" >&2; return 1; }
    done
    wineserver --wait
    # One Wine server for every run of the legs that follow, instead of one
    # each (scripts/test.sh ends it).
    wineserver --kill 2>/dev/null || true # a leftover server of this prefix
    wineserver --persistent </dev/null >/dev/null 2>&1
}
