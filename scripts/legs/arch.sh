# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# arch: cross builds for Debian's other release architectures, their unit
# tests and report table under qemu-user, their reports against this
# machine's byte for byte (scripts/arch-test.sh).
needs=(build)
# shellcheck disable=SC2207
packages=(qemu-user libgtest-dev strace ntfs-3g bindfs e2fsprogs file binutils
    $(cross_compilers "${cross_architectures[@]}"))
run() {
    scripts/arch-test.sh build-test
}
