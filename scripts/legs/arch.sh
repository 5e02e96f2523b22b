# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="cross builds for the other architectures, tested under qemu-user"
needs=(build)
# shellcheck disable=SC2207
packages=(qemu-user libgtest-dev file binutils "${report_table_packages[@]}"
    $(cross_compilers "${cross_architectures[@]}"))
run() {
    scripts/arch-test.sh build-test
}
