#!/bin/sh
# Runs a static program in an empty root: a chroot that holds only it, this
# machine's zone files (read-only), and its /tmp and /dev/shm (the files it
# reports on), made for the run in a mount namespace of its own. As root:
#   scripts/empty-root.sh PROGRAM [ARGUMENT...]
# The root is a tmpfs over the namespace's /proc, made private first: mounts
# under it reach no other namespace, also where / is no mount point (a
# chroot), which unshare cannot make private. The program sees no /proc.
set -eu
runs_here=1 # PROGRAM is the caller's
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
[ $# -gt 0 ] || usage_error "no PROGRAM named"
program=$1
shift
exec unshare --mount --propagation unchanged sh -c '
    program=$1 root=/proc
    shift
    mount --make-private /proc
    mount -t tmpfs -o mode=0755 quorvane-root "$root"
    mkdir -p "$root/tmp" "$root/dev/shm" "$root/usr/share/zoneinfo"
    mount --rbind /usr/share/zoneinfo "$root/usr/share/zoneinfo"
    mount -o remount,bind,ro "$root/usr/share/zoneinfo"
    : >"$root/quorvane"
    mount --bind "$program" "$root/quorvane"
    mount --rbind /tmp "$root/tmp"
    mount --rbind /dev/shm "$root/dev/shm"
    exec chroot "$root" /quorvane "$@"' sh "$program" "$@"
