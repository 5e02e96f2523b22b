# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the Linux build's unit tests and report table, with CTest"
needs=(build)
packages=("${report_table_packages[@]}")
run() {
    ctest --test-dir build-test -j "$(nproc)" --output-on-failure
}
