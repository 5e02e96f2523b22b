#!/bin/sh
# Runs a static program in an empty root: a chroot that holds only it, the
# zone files, and this machine's /tmp and /dev/shm (the files it reports on),
# in a mount namespace of its own. As root:
#   scripts/empty-root.sh ROOT PROGRAM [ARGUMENT...]
# ROOT holds usr/share/zoneinfo, an empty file quorvane, and the folders tmp
# and dev/shm (scripts/static-test.sh makes it).
set -eu
root=$1 program=$2
shift 2
exec unshare --mount --propagation private sh -c '
    root=$1 program=$2
    shift 2
    mount --bind "$program" "$root/quorvane"
    mount --rbind /tmp "$root/tmp"
    mount --rbind /dev/shm "$root/dev/shm"
    exec chroot "$root" /quorvane "$@"' sh "$root" "$program" "$@"
