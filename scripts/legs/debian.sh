# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the Debian source package, in clean buildd chroots: this machine's, and each that runs on its kernel"
# (arch-test: what mmdebstrap asks whether this machine runs another
# architecture's chroot with)
packages=(mmdebstrap arch-test dpkg-dev debhelper lintian autopkgtest cmake g++ make file git perl binutils)
# hardening-check: devscripts', unpacked into the cache (scripts/lib/architectures.sh).
prepare() {
    fetch_unpacked_package devscripts >/dev/null || true
}
run() {
    scripts/debian-test.sh
}
