#!/usr/bin/env bash
# The Linux build on Debian's other release architectures: cross-compiled with
# Debian's cross compilers, its unit tests and the report table run under
# qemu-user, and its reports compared byte for byte with this machine's:
#   scripts/arch-test.sh NATIVE_BUILD [ARCH...]
# ARCH: an architecture of scripts/architectures.txt but this machine's
# (default: all of them).
# NATIVE_BUILD is this machine's test build: its report_test drives the
# foreign tool, and its quorvane is the reference. The architectures build
# and run in parallel; each one's output follows when all are done. Builds go
# to build-arch/ARCH.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/legs.sh
. scripts/lib/parallel.sh
[ $# -gt 0 ] || usage_error "no NATIVE_BUILD named"
native=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- "${cross_architectures[@]}"
for arch in "$@"; do
    [[ " ${cross_architectures[*]} " == *" $arch "* ]] ||
        usage_error "unknown architecture '$arch' (one of ${cross_architectures[*]})"
done
needs=(cmake=cmake file=file libgtest-dev "${report_table_commands[@]}")
for arch in "$@"; do
    read -r triplet qemu _ < <(cross_target "$arch")
    needs+=("$triplet-g++=g++-$triplet" "$qemu=qemu-user")
done
need_commands "${needs[@]}"
[ -x "$native/tests/report_test" ] && [ -x "$native/quorvane" ] ||
    error "build $native first (quorvane, tests/report_test)"

# A cross build as embedded distributions make one: a toolchain file of its
# own, none of the project's variables, the target's libraries in a root
# folder of their own (here Debian's cross C library, where no GoogleTest is,
# so that the tests build it from its source), and BUILD_TESTING=ON. Without
# an emulator, ctest fails naming CMAKE_CROSSCOMPILING_EMULATOR; with one, the
# unit tests and the report table pass under it, each case of the table a
# test of its own, its driver emulated too (one case at a time: about a
# minute on an idle machine, more on a loaded one).
plain_cross_build() {
    local arch=$1 triplet qemu dir tested
    read -r triplet qemu < <(cross_target "$arch")
    dir=$PWD/build-arch/$arch-plain
    mkdir -p "$dir"
    printf '%s\n' "set(CMAKE_SYSTEM_NAME Linux)" \
        "set(CMAKE_SYSTEM_PROCESSOR $(architecture_field "$arch" processor))" \
        "set(CMAKE_CXX_COMPILER $triplet-g++)" "set(CMAKE_FIND_ROOT_PATH /usr/$triplet)" \
        "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)" "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)" \
        "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)" "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)" \
        >"$dir/toolchain.cmake"
    cmake -S . -B "$dir/without-emulator" -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" \
        -DBUILD_TESTING=ON >/dev/null
    ! tested=$(ctest --test-dir "$dir/without-emulator" --output-on-failure 2>&1) ||
        { echo "$tested"; echo "arch-test: $arch: without an emulator, ctest passes" >&2; return 1; }
    grep -q 'CMAKE_CROSSCOMPILING_EMULATOR names .*, which is not set' <<<"$tested" ||
        { echo "$tested"; echo "arch-test: $arch: without an emulator, ctest does not name it" >&2; return 1; }
    echo "a plain toolchain file without an emulator: ctest fails, naming CMAKE_CROSSCOMPILING_EMULATOR"
    cmake -S . -B "$dir/emulated" -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" -DBUILD_TESTING=ON \
        -DCMAKE_CROSSCOMPILING_EMULATOR="${qemu// /;};-L;/usr/$triplet" >/dev/null
    cmake --build "$dir/emulated" -j "$(nproc)" >/dev/null
    local cases
    cases=$(ctest --test-dir "$dir/emulated" -N -L report | grep -c ' Test *#[0-9]*: report[a-z_]*\.') ||
        { echo "arch-test: $arch: the plain cross build has no case of the report table" >&2; return 1; }
    tested=$(ctest --test-dir "$dir/emulated" -j "$(nproc)" --output-on-failure 2>&1) ||
        { echo "$tested"; echo "arch-test: $arch: the plain cross build's tests fail" >&2; return 1; }
    echo "with CMAKE_CROSSCOMPILING_EMULATOR $qemu -L /usr/$triplet: the unit tests and the" \
        "$cases cases of the report table, $(grep -E '^[0-9]+% tests passed' <<<"$tested")"
}

# One architecture: build, unit tests under qemu, the report table.
test_architecture() {
    local arch=$1 triplet qemu dir
    read -r triplet qemu < <(cross_target "$arch") # (qemu: the rest of the line)
    dir=$PWD/build-arch/$arch
    cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
        -DQUORVANE_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
    file -b "$dir/quorvane"
    # The unit tests under CTest; the report table with this machine's driver,
    # which compares the reports with this machine's build.
    (cd "$dir" && ctest -L unit --output-on-failure | tail -3)
    local options=()
    ! architecture_has "$arch" other-byte-order || options+=(--other-byte-order)
    "$native/tests/report_test" --tool "$dir/quorvane" --emulator "$qemu -L /usr/$triplet" \
        --failing-query "$dir/tests/quorvane_failing_query" --status-probe "$dir/tests/status_probe" \
        --reference-tool "$native/quorvane" \
        "${options[@]}" --gtest_brief=1
    # arm64 also as embedded distributions build it.
    [ "$arch" != arm64 ] || plain_cross_build "$arch"
}

mkdir -p build-arch
start=$SECONDS
in_parallel build-arch test_architecture "$@"
report_parallel build-arch arch-test architectures "$start" "$@"
