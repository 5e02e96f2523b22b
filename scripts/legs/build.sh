# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the Linux test build, build-test, that the other legs test"
packages=(cmake g++ make git libgtest-dev tzdata binutils)
run() {
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    cmake --build build-test -j "$(nproc)" >/dev/null
    echo "built build-test"
}
