# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the Debian source package, in clean buildd chroots: this machine's, and each that runs on its kernel"
packages=(mmdebstrap arch-test dpkg-dev debhelper lintian autopkgtest cmake g++ make file git)
run() {
    scripts/debian-test.sh
}
