#!/usr/bin/env bash
# Builds both targets and runs every test, in legs:
#   windows    the Windows build (quorvane.exe, 32-bit x86), its imports and resources
#   linux      the Linux build: unit tests, and the report table against the
#              binary and against quorvane.exe under Wine (needs windows)
#   sanitize   the Linux build again with AddressSanitizer and UBSan
#   fuzz       the user.DOSATTRIB parser under libFuzzer, for 30 seconds
#   media      the report on FAT, exFAT, ntfs3 and a Windows share, on Debian's
#              6.12 kernel in a virtual machine
#   arch       cross builds for Debian's other release architectures, their unit
#              tests and report table under qemu-user, their reports against this
#              machine's byte for byte
#   packages   every .deb and the Windows zip, their checks, reproducibility
#   lint       clang-format and clang-tidy over src/
#   benchmark  instructions per report against coreutils stat
#
#   scripts/test.sh [LEG...]     the named legs (default: all of them)
#
# The legs that need nothing but the sources start at once and run in
# parallel with the rest; each one's output is shown when it ends, and the
# run fails if any leg fails. Packages a leg needs are installed first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/packages.sh
. scripts/cross.sh
all=(windows linux sanitize fuzz media arch packages lint benchmark)
[ $# -gt 0 ] || set -- "${all[@]}"
declare -A wanted=()
for leg in "$@"; do
    [[ " ${all[*]} " == *" $leg "* ]] ||
        { echo "test.sh: no leg '$leg'; the legs: ${all[*]}" >&2; exit 2; }
    wanted[$leg]=1
done
want() { [ -n "${wanted[$1]:-}" ]; }
jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"

# Everything the chosen legs install, at once: the package manager runs one
# at a time.
packages=(cmake g++ make git libgtest-dev tzdata binutils)
if want windows || want linux || want packages; then
    packages+=(g++-mingw-w64-i686 wine wine32:i386 icoutils)
fi
want linux && packages+=(ntfs-3g strace)
want sanitize && packages+=(ntfs-3g strace)
want fuzz && packages+=(clang-14 libclang-rt-14-dev)
want media && packages+=(dosfstools exfatprogs mtools ntfs-3g samba smbclient cifs-utils iproute2)
if want arch || want packages; then
    mapfile -t compilers < <(cross_compilers "${cross_architectures[@]}")
    packages+=("${compilers[@]}")
fi
want arch && packages+=(qemu-user strace ntfs-3g file)
want packages && packages+=(dpkg-dev file lintian devscripts groff-base man-db)
want lint && packages+=(clang-format-14 clang-tidy-14)
want benchmark && packages+=(valgrind coreutils)
need_packages "${packages[@]}"
# The virtual machine's own: skipped by the leg, with the reason, where they
# cannot be installed.
want media && { (need_packages qemu-system-x86 linux-image-6.12-amd64 busybox-static kmod cpio \
    xz-utils) || true; }
# The other architectures' C library packages, which name the .debs' dependency.
want packages && scripts/make-packages.sh --fetch

# Legs in the background, each into its log; `finish` waits for them all.
declare -A pids=()
start_leg() {
    local leg=$1
    shift
    echo "== $leg: started"
    ("$@") >"$logs/$leg.log" 2>&1 &
    pids[$leg]=$!
}
failed=()
finish() {
    for leg in "${!pids[@]}"; do
        if wait "${pids[$leg]}"; then
            echo "== $leg: passed"
        else
            echo "== $leg: FAILED"
            failed+=("$leg")
        fi
        cat "$logs/$leg.log"
    done
    pids=()
}

leg_sanitize() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON >/dev/null
    cmake --build build-sanitize -j "$jobs" >/dev/null
    ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
}
want sanitize && start_leg sanitize leg_sanitize
want fuzz && start_leg fuzz scripts/fuzz.sh 30

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$PWD/build-windows/wineprefix"
if want windows || want linux || want packages; then
    echo "== windows"
    cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-windows -j "$jobs" >/dev/null
    scripts/check-imports.sh build-windows/quorvane.exe
    scripts/check-resources.sh build-windows/quorvane.exe
    [ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver --wait; }
    wineserver --kill 2>/dev/null || true # a leftover server of this prefix
    wineserver --persistent # one server for all the runs, instead of one each
    trap 'wineserver --kill 2>/dev/null || true' EXIT
fi

if want linux || want media || want arch || want packages || want lint || want benchmark; then
    echo "== the Linux build"
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DQUORVANE_WINDOWS_EXE="$(want linux && echo "$PWD/build-windows/quorvane.exe")" >/dev/null
    cmake --build build-test -j "$jobs" >/dev/null
fi
want media && start_leg media scripts/vm-test.sh build-test
want arch && start_leg arch scripts/arch-test.sh build-test

if want linux; then
    echo "== linux: unit tests, the report table, the report table under Wine"
    ctest --test-dir build-test -j "$jobs" --output-on-failure || failed+=(linux)
fi
if want packages; then
    echo "== packages"
    scripts/package-check.sh build-test || failed+=(packages)
fi
if want lint; then
    echo "== lint"
    scripts/lint.sh build-test || failed+=(lint)
fi
if want benchmark; then
    echo "== benchmark: instructions per report against coreutils stat"
    scripts/benchmark.sh build-test/quorvane || failed+=(benchmark)
fi
finish
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "test.sh: passed: $*"
