#!/usr/bin/env bash
# Builds both targets and runs every test:
#   1. the Windows build (quorvane.exe, 32-bit x86), its imports and resources;
#   2. the Linux build: unit tests and the report table against the binary,
#      and the same table against quorvane.exe under Wine;
#   3. the report on FAT, exFAT, ntfs3 and a cifs mount of smbd, on Debian's
#      6.12 kernel in a virtual machine (scripts/vm-test.sh);
#   3. the Linux build again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. the user.DOSATTRIB parser under libFuzzer, for 30 seconds;
#   5. the packages (.deb and Windows zip), the manual page, and the code checks
#      (clang-format, clang-tidy);
#   6. the instruction count per report against coreutils stat.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/packages.sh
need_packages cmake g++ make git libgtest-dev tzdata binutils ntfs-3g \
    g++-mingw-w64-i686 wine wine32:i386 valgrind strace
jobs=$(nproc)

echo "== Windows build"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j "$jobs" >/dev/null
scripts/check-imports.sh build-windows/quorvane.exe
scripts/check-resources.sh build-windows/quorvane.exe

echo "== Wine prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$PWD/build-windows/wineprefix"
[ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver --wait; }

echo "== Linux build, and the Windows build under Wine"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DQUORVANE_WINDOWS_EXE="$PWD/build-windows/quorvane.exe" >/dev/null
cmake --build build-test -j "$jobs" >/dev/null
wineserver --kill 2>/dev/null || true # a leftover server of this prefix
wineserver --persistent # one server for all the runs, instead of one each
trap 'wineserver --kill 2>/dev/null || true' EXIT
ctest --test-dir build-test -j "$jobs" --output-on-failure

echo "== FAT, exFAT, NTFS and a Windows share, on Debian's 6.12 kernel in a virtual machine"
scripts/vm-test.sh build-test

echo "== Linux build with sanitizers"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs" >/dev/null
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure

echo "== The user.DOSATTRIB parser under libFuzzer"
scripts/fuzz.sh 30

echo "== Packages and manual page"
scripts/package-check.sh build-test build-windows

echo "== Code checks"
scripts/lint.sh build-test

echo "== Instructions per report against coreutils stat"
scripts/benchmark.sh build-test/quorvane
