# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# debian: the Debian source package (debian/), built in a clean buildd chroot
# of the machine's release as a user without network, checked with lintian
# and autopkgtest, and compared with the CPack .deb (scripts/debian-test.sh).
needs=()
packages=(mmdebstrap dpkg-dev debhelper lintian autopkgtest cmake g++ make file git)
run() {
    scripts/debian-test.sh
}
