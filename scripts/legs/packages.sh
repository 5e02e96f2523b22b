# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="every package, checked, and made again to the same bytes"
needs=(windows build)
# shellcheck disable=SC2207
packages=(dpkg-dev file lintian devscripts groff-base man-db binutils clang arch-test $(wine_packages)
    $(windows_compilers "${windows_targets[@]}") $(cross_compilers "${cross_architectures[@]}"))
prepare() {
    scripts/make-packages.sh --fetch
}
run() {
    scripts/packages-test.sh build-test
}
