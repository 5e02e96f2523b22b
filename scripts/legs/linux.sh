# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# linux: the Linux build's unit tests, and the report table against the tool
# and against both quorvane.exe under Wine.
needs=(windows build)
packages=(ntfs-3g bindfs strace e2fsprogs)
run() {
    ctest --test-dir build-test -j "$(nproc)" --output-on-failure
}
