#!/bin/sh
# Runs a command as on a machine where strace or the zone files (tzdata) are
# not installed, or as in a builder's sandbox without a /tmp to write in: in
# a mount namespace of its own, strace whited out of an overlay of each
# folder of PATH's that holds it, /usr/share/zoneinfo an empty tmpfs, or /tmp
# and /dev/shm read-only (but for the current folder and TMPDIR, which must
# be set, where they are in one of them). Nothing outside the namespace
# changes. As root:
#   scripts/machine-without.sh strace|tzdata|tmp COMMAND [ARGUMENT...]
set -eu
runs_here=1 # COMMAND runs in the caller's folder
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
[ $# -gt 0 ] || usage_error "strace, tzdata or tmp, and a COMMAND"
missing=$1
shift
case $missing in
strace | tzdata) ;;
tmp) [ -n "${TMPDIR:-}" ] || usage_error "tmp: set TMPDIR to where the command may write" ;;
*) usage_error "strace, tzdata or tmp, not '$missing'" ;;
esac
exec unshare --mount --propagation private sh -c '
    set -eu
    missing=$1
    shift
    if [ "$missing" = tzdata ]; then
        mount -t tmpfs -o mode=0755 no-tzdata /usr/share/zoneinfo
    elif [ "$missing" = tmp ]; then
        for dir in /tmp /dev/shm; do
            [ -d "$dir" ] || continue
            mount --bind "$dir" "$dir"
            mount -o remount,bind,ro "$dir"
        done
        for dir in "$PWD" "$TMPDIR"; do
            case $dir in
            /tmp/* | /dev/shm/*) mount --bind "$dir" "$dir" && mount -o remount,bind,rw "$dir" ;;
            esac
        done
    else
        for dir in $(echo "$PATH" | tr ":" " "); do
            [ -e "$dir/strace" ] && [ ! -L "$dir" ] || continue
            layer=$(mktemp -d)
            mount -t tmpfs layer "$layer"
            mkdir "$layer/upper" "$layer/work"
            mknod "$layer/upper/strace" c 0 0 # an overlay whiteout: no such file
            mount -t overlay -o "lowerdir=$dir,upperdir=$layer/upper,workdir=$layer/work" \
                no-strace "$dir"
        done
    fi
    exec "$@"' sh "$missing" "$@"
