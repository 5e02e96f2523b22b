# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the unit tests and report table under ASan and UBSan"
packages=(cmake g++ make libgtest-dev "${report_table_packages[@]}")
run() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON \
        -DBUILD_TESTING=ON >/dev/null
    cmake --build build-sanitize -j "$(nproc)" >/dev/null
    ctest --test-dir build-sanitize -j "$(nproc)" --output-on-failure
}
