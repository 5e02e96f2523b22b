# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# static: the static executables of the tarballs, for every architecture:
# this machine's in an empty root, the others under qemu-user without a C
# library, printing this machine's reports (scripts/static-test.sh).
needs=(build)
# shellcheck disable=SC2207
packages=(qemu-user file binutils tzdata ntfs-3g bindfs strace e2fsprogs
    $(cross_compilers "${cross_architectures[@]}"))
run() {
    scripts/static-test.sh build-test
}
