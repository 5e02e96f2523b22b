# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# sanitize: the Linux build again with AddressSanitizer and UBSan, its unit
# tests and report tables.
needs=()
packages=(cmake g++ make libgtest-dev tzdata ntfs-3g bindfs strace e2fsprogs)
run() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON -DBUILD_TESTING=ON \
        >/dev/null
    cmake --build build-sanitize -j "$(nproc)" >/dev/null
    ctest --test-dir build-sanitize -j "$(nproc)" --output-on-failure
}
