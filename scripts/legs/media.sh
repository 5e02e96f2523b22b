# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# media: the report on FAT, exFAT, ntfs3, a Windows share and ZFS, on the
# release's Debian kernel in a virtual machine (scripts/vm-test.sh).
needs=(build)
# What the guest runs, from this machine's packages, and what builds the
# ZFS module for the release's kernel.
# shellcheck disable=SC2207
packages=(dosfstools exfatprogs mtools ntfs-3g samba smbclient cifs-utils iproute2 tzdata
    $(module_build_packages "$(host_release)"))
# The virtual machine's own: where they cannot be installed, the leg is
# skipped with the reason.
optional_packages=(qemu-system-x86 busybox-static kmod cpio xz-utils)
prepare() {
    scripts/vm-test.sh --fetch || true
}
run() {
    scripts/vm-test.sh build-test
}
