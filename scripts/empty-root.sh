#!/bin/sh
# Runs a static program in an empty root: a chroot that holds only it, the
# zone files given, and this machine's /tmp and /dev/shm (the files it
# reports on), made for the run in a mount namespace of its own. As root:
#   scripts/empty-root.sh ZONEINFO PROGRAM [ARGUMENT...]
# The root is a tmpfs over the namespace's /proc, made private first: mounts
# under it reach no other namespace, also where / is no mount point (a
# chroot), which unshare cannot make private. The program sees no /proc.
set -eu
zones=$1 program=$2
shift 2
exec unshare --mount --propagation unchanged sh -c '
    zones=$1 program=$2 root=/proc
    shift 2
    mount --make-private /proc
    mount -t tmpfs -o mode=0755 quorvane-root "$root"
    mkdir -p "$root/tmp" "$root/dev/shm" "$root/usr/share"
    cp -R "$zones" "$root/usr/share/zoneinfo"
    : >"$root/quorvane"
    mount --bind "$program" "$root/quorvane"
    mount --rbind /tmp "$root/tmp"
    mount --rbind /dev/shm "$root/dev/shm"
    exec chroot "$root" /quorvane "$@"' sh "$zones" "$program" "$@"
