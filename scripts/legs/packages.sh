# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# packages: every .deb, tarball and Windows zip, their checks, and their
# reproducibility (scripts/package-check.sh).
needs=(windows build)
# shellcheck disable=SC2207
packages=(dpkg-dev file lintian devscripts groff-base man-db wine wine64 binutils clang
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 $(cross_compilers "${cross_architectures[@]}"))
prepare() {
    scripts/make-packages.sh --fetch
}
run() {
    scripts/package-check.sh build-test
}
