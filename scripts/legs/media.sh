# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="FAT, exFAT, ntfs3, SMB and ZFS, on Debian's kernel in a virtual machine"
needs=(build)
# What the guest runs, from this machine's packages (but Samba's server,
# which scripts/media-test.sh fetches into the cache: installed, it is a
# service of this machine), and what builds the ZFS module for the
# release's kernel.
# shellcheck disable=SC2207
packages=(dosfstools exfatprogs mtools ntfs-3g smbclient cifs-utils iproute2 tzdata
    $(module_build_packages "$(host_release)"))
# The virtual machine's own: where they cannot be installed, the leg is
# skipped with the reason.
optional_packages=("${media_vm_packages[@]}")
prepare() {
    scripts/media-test.sh --fetch || true
}
run() {
    scripts/media-test.sh build-test
}
