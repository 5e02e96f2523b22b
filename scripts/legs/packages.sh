# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="every package, checked, and made again to the same bytes"
needs=(windows build)
# shellcheck disable=SC2207
packages=(dpkg-dev file lintian perl groff-base man-db binutils clang arch-test $(wine_packages)
    $(windows_compilers "${windows_targets[@]}") $(cross_compilers "${cross_architectures[@]}"))
# hardening-check: devscripts', unpacked into the cache (scripts/lib/architectures.sh).
prepare() {
    scripts/make-packages.sh --fetch
    fetch_unpacked_package devscripts >/dev/null || true
}
run() {
    scripts/packages-test.sh build-test
}
