#!/usr/bin/env bash
# The report on Windows media through Linux's own drivers, in a virtual
# machine on the release's Debian kernel (its series in scripts/releases.txt),
# which has vfat, exfat with its attribute
# ioctl, ntfs3 and cifs (this machine's own kernel may have none of them),
# and on a ZFS pool with OpenZFS's module built for that kernel:
#   scripts/media-test.sh BUILD_DIR [media_test options]
#   scripts/media-test.sh --fetch     only fetch the kernel, busybox, Samba and
#                                     OpenZFS into the cache
# The kernel, the busybox of the guest's first stage and Samba's server are
# fetched as packages and unpacked into the project's cache ($quorvane_cache,
# scripts/lib/apt.sh), never installed: /boot and the machine's modules stay
# as they are, and no smbd, nmbd or samba-ad-dc is enabled or started here.
# (Installed, busybox-static would set off initramfs-tools' trigger, which
# makes the machine's initrd again; kmod and cpio, which the leg installs,
# are what initramfs-tools itself depends on, so they are new only where it
# is not there; installed without what it recommends, qemu-system-x86 brings
# no systemd, nor its dmsetup, which carries the trigger. What the report
# table's own FUSE tests install, ntfs-3g and fuse or fuse3, does set it off
# where they are new to a machine that has initramfs-tools: see
# doc/testing.md.)
# It boots in qemu with no network device. The guest sees this
# machine's files read-only (9p), with Samba's unpacked packages over them,
# under a writable overlay, so its packages, modules and the build tree are
# the same inside; as root it runs
# BUILD_DIR/tests/media_test against BUILD_DIR/quorvane, prints what it
# printed and powers off. The exit status is the test's.
#
# KVM is used where it is ordinary hardware KVM. Elsewhere the machine is
# emulated: on a paravirtual nested KVM (kvm_pvm) the stock kernel hangs at
# boot. The leg is skipped, with the reason, only where the machine is not
# amd64 (Debian's amd64 kernel is what it boots), qemu cannot be installed or
# the kernel or busybox cannot be fetched.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
fetch_only=
case "${1:-}" in
"") usage_error "no BUILD_DIR named" ;;
--fetch) fetch_only=1 ;;
-*) usage_error "unknown option $1" ;;
*) build=$1; shift ;;
esac
[ -n "$fetch_only" ] || build=$(realpath "$build")
. scripts/lib/apt.sh
. scripts/lib/legs.sh

# The machine's release: its kernel, its OpenZFS, its compiler for modules
# (scripts/releases.txt).
release=$(host_release)
series=$(release_field "$release" kernel_series)
kernel_suffix=$(release_field "$release" kernel)

# The kernel: the release's newest of its series for which the archive serves an image
# (signed or unsigned) and the headers of the same version, fetched and
# unpacked into the cache (kernel/VERSION: boot/, lib/modules/), never
# installed. The cache keeps each kernel by its version, so machines of
# both releases can share one.
kernel_packages() {
    private_apt "$release" apt-cache pkgnames linux- 2>/dev/null | sort -u
}
pick_kernel() {
    local names version
    names=$(kernel_packages)
    for version in $(sed -n "s/^linux-headers-\(${series//./\\.}\.[0-9]*+$kernel_suffix\)-amd64\$/\1/p" <<<"$names" |
        sort -rV); do
        for image in "linux-image-$version-amd64" "linux-image-$version-amd64-unsigned"; do
            grep -qx "$image" <<<"$names" && { echo "$version $image"; return 0; }
        done
    done
    return 1
}
fetch_kernel() {
    local version image dir
    if ! private_apt_update "$release" ||
        ! read -r version image < <(private_apt_answer "$release" \
            "$quorvane_cache/kernel/newest-$release" pick_kernel)
    then
        # No lists to choose from (no network): the newest kernel fetched before.
        dir=$(ls -d "$quorvane_cache"/kernel/"$series".*+"$kernel_suffix"/ready 2>/dev/null | sort -V | tail -1)
        [ -n "$dir" ] || return 1
        basename "$(dirname "$dir")"
        return 0
    fi
    dir=$quorvane_cache/kernel/$version
    if [ ! -f "$dir/ready" ]; then
        unpack_into_cache "$release" "$dir" "$image" || return 1
        # Debian 13's package keeps its modules under usr/.
        if [ ! -d "$dir/lib/modules" ] && [ -d "$dir/usr/lib/modules" ]; then
            mkdir -p "$dir/lib"
            mv "$dir/usr/lib/modules" "$dir/lib/modules"
        fi
        depmod -b "$dir" "$version-amd64"
        touch "$dir/ready"
    fi
    echo "$version"
}

# busybox-static, the release's newest for amd64 (the cache's lists may hold
# other architectures too), fetched and unpacked into the cache
# (busybox/VERSION: bin/busybox) like the kernel. Prints its folder.
busybox_version() {
    private_apt "$release" apt-cache show busybox-static:amd64 2>/dev/null | sed -n 's/^Version: //p' |
        sort -V | tail -1
}
fetch_busybox() {
    local version dir
    if ! version=$(private_apt_answer "$release" "$quorvane_cache/busybox/newest-$release" busybox_version); then
        # No lists (no network): the one fetched before.
        dir=$(ls -d "$quorvane_cache"/busybox/*/ready 2>/dev/null | sort -V | tail -1)
        [ -n "$dir" ] || return 1
        dirname "$dir"
        return 0
    fi
    dir=$quorvane_cache/busybox/${version//:/_}
    if [ ! -f "$dir/ready" ]; then
        unpack_into_cache "$release" "$dir" "busybox-static:amd64=$version" || return 1
        # Debian 13's package keeps it under usr/.
        if [ ! -e "$dir/bin/busybox" ] && [ -x "$dir/usr/bin/busybox" ]; then
            mkdir -p "$dir/bin"
            mv "$dir/usr/bin/busybox" "$dir/bin/busybox"
        fi
        [ -x "$dir/bin/busybox" ] || return 1
        touch "$dir/ready"
    fi
    echo "$dir"
}

# Samba's server, for the guest alone: this machine does not install it, as
# its package enables and starts smbd, nmbd and samba-ad-dc here. What
# installing it would add or change here (apt's answer for this machine's
# installed packages, from the cache's lists; nothing where it is installed
# already) is fetched and unpacked into the cache (samba/KEY/root, KEY naming
# that set of packages), and the guest lays it over this machine's files.
# Its folders that this machine has as links into /usr (/lib, /bin, /sbin:
# merged /usr) are moved to where the links lead, so that it hides none of
# them. Prints the folder.
samba_packages() {
    local native
    native=$(dpkg --print-architecture)
    private_apt "$release" apt-get install -s -qq --no-install-recommends \
        -o Dir::State::status=/var/lib/dpkg/status samba 2>/dev/null |
        awk -v native="$native" '$1 == "Inst" {
            name = $2; arch = $NF; gsub(/[][)]/, "", arch)
            for (i = 3; i <= NF; i++) if ($i ~ /^\(/) { version = substr($i, 2); break }
            if (name !~ /:/ && arch != native && arch != "all") name = name ":" arch
            print name "=" version }' | LC_ALL=C sort
}
fetch_samba() {
    local packages key dir link target
    if ! packages=$(samba_packages); then
        # No lists to ask (no network): the one fetched last, or where this
        # machine has Samba, nothing over it.
        dir=$(ls -td "$quorvane_cache"/samba/*/ready 2>/dev/null | head -1)
        if [ -n "$dir" ]; then
            dirname "$dir"
            return 0
        fi
        installed samba || return 1
        packages=
    fi
    key=$(md5sum <<<"$packages" | cut -c1-12)
    dir=$quorvane_cache/samba/$key
    if [ ! -f "$dir/ready" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/root"
        if [ -n "$packages" ]; then
            echo "fetching Samba's server and what it needs ($(wc -l <<<"$packages") packages) into $dir" >&2
            # shellcheck disable=SC2046 # one word a package
            private_apt_download "$release" "$dir/debs" $(cat <<<"$packages") >&2 || return 1
            for deb in "$dir"/debs/*.deb; do
                dpkg-deb -x "$deb" "$dir/root" || return 1
            done
            rm -rf "$dir/debs"
            for link in /bin /sbin /lib /lib32 /lib64 /libx32; do
                [ -L "$link" ] && [ -d "$dir/root$link" ] && [ ! -L "$dir/root$link" ] || continue
                target=$(readlink "$link")
                target=/${target#/}
                mkdir -p "$dir/root$target"
                cp -a "$dir/root$link/." "$dir/root$target/"
                rm -rf "${dir:?}/root$link"
            done
        fi
        echo "$packages" >"$dir/packages"
        touch "$dir/ready"
    fi
    echo "$dir"
}

# ZFS: the release's OpenZFS (contrib), its module built for that kernel and kept in the cache (zfs/ZFS_VERSION-KERNEL_VERSION: modules/ with
# spl.ko and zfs.ko, userland/ with its tools), so that only a machine's first
# run builds it. Fetching prints the folder; building leaves modules/ there
# or fails, its log in the folder.
zfs_packages=(zfsutils-linux libnvpair3linux libuutil3linux libzfs6linux libzpool6linux)
zfs_version() {
    private_apt "$release" apt-cache show zfs-dkms 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}
fetch_zfs() {
    local kernel=$1 version dir
    version=$(private_apt_answer "$release" "$quorvane_cache/zfs/newest-$release" zfs_version)
    [ -n "$version" ] || return 1
    dir=$quorvane_cache/zfs/$version-$kernel
    if [ ! -f "$dir/fetched" ] && [ ! -f "$dir/modules/zfs.ko" ]; then
        echo "fetching OpenZFS $version and the headers of Linux $kernel into $dir" >&2
        rm -rf "$dir"
        private_apt_download "$release" "$dir/debs" zfs-dkms="$version" "${zfs_packages[@]/%/=$version}" \
            "linux-headers-$kernel-amd64" "linux-headers-$kernel-common" \
            "linux-kbuild-$kernel" >&2 || return 1
        touch "$dir/fetched"
    fi
    echo "$dir"
}
build_zfs() {
    local dir=$1 kernel=$2 deb source
    [ ! -f "$dir/modules/zfs.ko" ] || return 0
    echo "media-test: building the ZFS module for Linux $kernel-amd64 (only once: $dir)"
    rm -rf "$dir/build" "$dir/userland"
    mkdir -p "$dir/build/root" "$dir/userland"
    for deb in "$dir"/debs/*.deb; do
        case "${deb##*/}" in
        zfs-dkms_* | linux-*) dpkg-deb -x "$deb" "$dir/build/root" ;; # the sources and headers
        *) dpkg-deb -x "$deb" "$dir/userland" ;;                       # zpool, zfs, their libraries
        esac || return 1
    done
    source=$(ls -d "$dir"/build/root/usr/src/zfs-*) || return 1
    # The headers' one absolute path (the Makefile of the build folder names
    # the common headers' under /usr/src) is made to name the unpacked one;
    # their other links are relative. Without debug information the module is
    # a tenth of the size, and built faster.
    local headers=$dir/build/root/usr/src/linux-headers-$kernel
    sed -i "s|^include /usr/src/|include $dir/build/root/usr/src/|" "$headers-amd64/Makefile"
    (cd "$source" && ./configure --disable-dependency-tracking --prefix=/usr --with-config=kernel \
        --with-linux="$headers-common" --with-linux-obj="$headers-amd64" &&
        make -C module -j "$(nproc)" KCFLAGS=-g0 CONFIG_DEBUG_INFO_BTF_MODULES=) \
        >"$dir/build.log" 2>&1 ||
        { tail -20 "$dir/build.log"; error "the ZFS module does not build; see $dir/build.log"; }
    mkdir -p "$dir/modules.new"
    cp "$source/module/spl.ko" "$source/module/zfs.ko" "$dir/modules.new/" || return 1
    mv "$dir/modules.new" "$dir/modules"
    rm -rf "$dir/build" "$dir/debs" "$dir/fetched"
    echo "media-test: built $(cd "$dir/modules" && ls)"
}

[ "$(dpkg --print-architecture)" = amd64 ] || skip_all "Debian's kernel is run on amd64 only"
vm_missing=$(missing_commands "${media_vm_commands[@]}" | paste -sd ' ')
[ -z "$vm_missing" ] || skip_all "the virtual machine's packages are not installed here ($vm_missing)"
version=$(fetch_kernel) || skip_all "Debian's $series kernel cannot be fetched here"
# None of them may make the machine's initrd again where it is new: one that
# carries initramfs-tools' trigger must be one that initramfs-tools itself
# depends on, which is there wherever initramfs-tools is.
initramfs_needs=$(private_apt "$release" apt-cache depends initramfs-tools-core 2>/dev/null |
    awk '$1 == "Depends:" {print $2}')
for package in "${media_vm_packages[@]}"; do
    if grep -qs '^ *activate[^ ]* update-initramfs' /var/lib/dpkg/info/"$package".triggers \
        /var/lib/dpkg/info/"$package":*.triggers && ! grep -qx "$package" <<<"$initramfs_needs"; then
        echo "media-test: $package, installed for the virtual machine, sets off initramfs-tools' trigger" >&2
        exit 1
    fi
done
busybox_dir=$(fetch_busybox) || skip_all "busybox-static cannot be fetched here"
busybox=$busybox_dir/bin/busybox
samba_dir=$(fetch_samba) || error "Samba's server cannot be fetched here"
zfs_missing=
zfs_dir=$(fetch_zfs "$version") || zfs_missing="OpenZFS or the kernel's headers cannot be fetched here"
if [ -n "$fetch_only" ]; then
    echo "media-test: Linux $version-amd64 in $quorvane_cache/kernel, busybox in $busybox_dir," \
        "Samba in $samba_dir${zfs_dir:+, OpenZFS in $zfs_dir}"
    exit 0
fi
# What the guest runs, from this machine's packages (smbd: from the cache),
# and what builds ZFS.
# shellcheck disable=SC2046 # its words
need_commands mkfs.vfat=dosfstools mkfs.exfat=exfatprogs mkntfs=ntfs-3g \
    smbclient=smbclient mount.cifs=cifs-utils ip=iproute2 tzdata $(module_build_packages "$release")
if [ -z "$zfs_missing" ]; then
    build_zfs "$zfs_dir" "$version" || zfs_missing="the ZFS module does not build (see $zfs_dir/build.log)"
fi

kernel_dir=$quorvane_cache/kernel/$version
version=$version-amd64
kernel=$kernel_dir/boot/vmlinuz-$version
[ -x "$build/tests/media_test" ] && [ -x "$build/quorvane" ] ||
    error "build $build first (tests/media_test, quorvane)"

vm="$build/vm"
rm -rf "$vm"
mkdir -p "$vm/initrd/bin" "$vm/initrd/modules"

# The first stage: busybox and the modules that reach this machine's files,
# decompressed (busybox's insmod reads plain .ko files).
cp "$busybox" "$vm/initrd/bin/busybox"
n=0
for module in 9p 9pnet_virtio overlay; do
    modprobe -d "$kernel_dir" -S "$version" --show-depends "$module" | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' | while read -r ko; do
    n=$((n + 1))
    name=$(printf '%02d-%s' "$n" "$(basename "${ko%.xz}")")
    case "$ko" in
    *.xz) xz -dc "$ko" >"$vm/initrd/modules/$name" ;;
    *) cp "$ko" "$vm/initrd/modules/$name" ;;
    esac
done
cat >"$vm/initrd/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mkdir -p /proc /host /rw /root
mount -t proc proc /proc
job=$(sed -n 's/.*quorvane.job=\([^ ]*\).*/\1/p' /proc/cmdline)
for module in /modules/*.ko; do insmod "$module"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host
# Samba's server from the cache, over this machine's files: a mount of its own,
# as overlayfs takes no layer that lies inside another.
mkdir -p /samba
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 samba /samba
mount -t tmpfs -o size=1g tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/samba:/host,upperdir=/rw/upper,workdir=/rw/work /root
umount /proc
exec switch_root /root /bin/sh "$job"
EOF
chmod +x "$vm/initrd/init"
(cd "$vm/initrd" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm/initrd.gz"

# The second stage, on this machine's files.
args=
[ $# -eq 0 ] || args=$(printf ' %q' "$@")
cat >"$vm/job.sh" <<EOF
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs shm /dev/shm
mount -t tmpfs run /run
# Samba's libraries, where they are new here, known to the loader.
[ ! -s $(printf '%q' "$samba_dir/packages") ] || ldconfig
# The kernel's modules, from the cache.
mkdir -p /lib/modules/$version
mount --bind $(printf '%q' "$kernel_dir/lib/modules/$version") /lib/modules/$version
modprobe loop
echo "quorvane-vm: running on \$(uname -r)"
zfs=$(printf '%q' "${zfs_dir:-}")
export QUORVANE_ZFS_MISSING=$(printf '%q' "$zfs_missing")
if [ -z "\$QUORVANE_ZFS_MISSING" ]; then
    if insmod "\$zfs/modules/spl.ko" && insmod "\$zfs/modules/zfs.ko"; then
        # Its tools and libraries: under usr/ in Debian 13's packages.
        export PATH="\$zfs/userland/usr/sbin:\$zfs/userland/sbin:\$PATH"
        export LD_LIBRARY_PATH="\$zfs/userland/usr/lib/x86_64-linux-gnu:\$zfs/userland/lib/x86_64-linux-gnu"
    else
        QUORVANE_ZFS_MISSING="the ZFS module does not load"
    fi
fi
status=0
$(printf '%q' "$build/tests/media_test") --tool $(printf '%q' "$build/quorvane")$args || status=\$?
echo "quorvane-vm: status \$status"
$(printf '%q' "$busybox") poweroff -f
EOF

if [ -r /dev/kvm ] && [ -w /dev/kvm ] && [ ! -e /sys/module/kvm_pvm ] &&
    grep -qwE 'vmx|svm' /proc/cpuinfo; then
    accel=(-accel kvm -cpu host)
else
    accel=(-accel tcg -cpu max)
fi
echo "media-test: Linux $version under qemu (${accel[1]%%,*})"
start=$SECONDS
# One processor: where qemu emulates two at once, one of them can still run
# an int3 the kernel wrote while it patched its own code (a static key) after
# the patch is done, and the kernel dies of it ("int3" in sched_clock_cpu).
# One is as fast here: the test runs one thing at a time.
# no_timer_check: an emulated machine that shares busy CPUs can be too slow
# for the kernel's check of its timer interrupt, which then panics at boot.
timeout 1800 qemu-system-x86_64 -m 1G -smp 1 -nographic -nic none -no-reboot "${accel[@]}" \
    -kernel "$kernel" -initrd "$vm/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 no_timer_check quorvane.job=$vm/job.sh" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$samba_dir/root,mount_tag=samba,security_model=none,readonly=on,multidevs=remap" \
    </dev/null >"$vm/console.log" 2>&1 || true
# The guest's lines, without the firmware's and the kernel's.
tr -d '\r' <"$vm/console.log" | sed -n 's/.*\(quorvane-vm: running\)/\1/; /quorvane-vm: running/,/^quorvane-vm: status/p'
status=$(tr -d '\r' <"$vm/console.log" | sed -n 's/^quorvane-vm: status \([0-9]*\)$/\1/p')
echo "media-test: $((SECONDS - start)) s in the virtual machine"
if [ -z "$status" ]; then
    echo "media-test: the virtual machine did not finish the test; its console:" >&2
    # From the kernel's first report of a fault where there is one: its
    # first lines say what the fault was.
    tr -d '\r' <"$vm/console.log" | awk '
        /\] (Oops|BUG|Kernel panic|general protection fault)/ && !from { from = NR }
        { line[NR] = $0 }
        END { first = from ? from : NR - 39; if (first < 1) first = 1
              for (i = first; i <= NR && i < first + 60; i++) print line[i] }' >&2
    exit 1
fi
exit "$status"
