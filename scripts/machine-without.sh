#!/bin/sh
# Runs a command as on a machine where strace or the zone files (tzdata) are
# not installed: in a mount namespace of its own, strace whited out of an
# overlay of each folder of PATH's that holds it, or /usr/share/zoneinfo an
# empty tmpfs. Nothing outside the namespace changes. As root:
#   scripts/machine-without.sh strace|tzdata COMMAND [ARGUMENT...]
set -eu
missing=${1:?usage: machine-without.sh strace|tzdata COMMAND [ARGUMENT...]}
shift
case $missing in
strace | tzdata) ;;
*) echo "machine-without.sh: strace or tzdata, not '$missing'" >&2; exit 2 ;;
esac
exec unshare --mount --propagation private sh -c '
    set -eu
    missing=$1
    shift
    if [ "$missing" = tzdata ]; then
        mount -t tmpfs -o mode=0755 no-tzdata /usr/share/zoneinfo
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
