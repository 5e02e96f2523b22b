# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the static executables: in an empty root and under qemu-user"
needs=(build)
# shellcheck disable=SC2207
packages=(qemu-user file binutils "${report_table_packages[@]}"
    $(cross_compilers "${cross_architectures[@]}"))
run() {
    scripts/static-test.sh build-test
}
