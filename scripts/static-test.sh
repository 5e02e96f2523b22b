#!/usr/bin/env bash
# The static executables, as users of other Linux systems run them: built for
# this machine's architecture and every one of the cross table
# (QUORVANE_STATIC, build-static/ARCH), each checked to have no program
# interpreter and no shared library (and to be position-independent where
# its C library can be: scripts/architectures.txt), and each printing, byte for
# byte, what this machine's dynamic build prints for the same files, times
# and zones: this machine's in an empty root (scripts/empty-root.sh: a chroot
# holding only it, the zone files and the files it reports on), the others
# under qemu-user with no C library at hand. This machine's also runs the
# whole report table.
#   scripts/static-test.sh NATIVE_BUILD [ARCH...]
# NATIVE_BUILD is this machine's test build: its report_test drives the
# executables, and its quorvane is the reference.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/legs.sh
. scripts/lib/parallel.sh
[ $# -gt 0 ] || usage_error "no NATIVE_BUILD named"
native=$(realpath "$1")
shift
host=$(dpkg --print-architecture)
[ $# -gt 0 ] || set -- "$host" "${cross_architectures[@]}"
for arch in "$@"; do
    [[ " ${all_architectures[*]} " == *" $arch "* ]] ||
        usage_error "unknown architecture '$arch' (one of ${all_architectures[*]})"
done
needs=(cmake=cmake file=file readelf=binutils "${report_table_commands[@]}")
for arch in "$@"; do
    [ "$arch" != "$host" ] || continue
    read -r triplet qemu _ < <(cross_target "$arch")
    needs+=("$triplet-g++=g++-$triplet" "$qemu=qemu-user")
done
need_commands "${needs[@]}"
[ -x "$native/tests/report_test" ] && [ -x "$native/quorvane" ] ||
    error "build $native first (quorvane, tests/report_test)"
[ "$(id -u)" -eq 0 ] || error "the empty root needs root"

# One architecture: the static build, checked, and its report table (in an
# empty root here, under qemu-user for the others).
test_static_executable() {
    local arch=$1 dir=$PWD/build-static/$1 options=() qemu emulator
    [ "$arch" = "$host" ] ||
        options=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DQUORVANE_ARCH="$arch")
    cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQUORVANE_STATIC=ON "${options[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
    local program=$dir/quorvane fault
    file -b "$program"
    fault=$(static_executable_fault "$arch" "$program")
    [ -z "$fault" ] || { echo "$arch: $fault"; return 1; }
    if [ "$arch" = "$host" ]; then
        emulator=$PWD/scripts/empty-root.sh
        # (the static executable's C library is this machine's: so is its probe's)
        "$native/tests/report_test" --tool "$program" --status-probe "$native/tests/status_probe" \
            --gtest_brief=1
    else
        read -r _ qemu < <(cross_target "$arch") # (qemu: the rest of the line)
        emulator=$qemu # no -L: no C library at hand
    fi
    "$native/tests/report_test" --tool "$program" --emulator "$emulator" \
        --reference-tool "$native/quorvane" --gtest_filter='Differential.ArchitectureMatchesTheReference' \
        --gtest_brief=1
}

mkdir -p build-static
start=$SECONDS
in_parallel build-static test_static_executable "$@"
report_parallel build-static static-test "static executables" "$start" "$@"
