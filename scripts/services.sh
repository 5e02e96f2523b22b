#!/usr/bin/env bash
# What this machine starts and runs as a service, a line each, sorted: the
# links that enable one at boot (/etc/systemd/system/*.wants/, and the start
# links of /etc/rc2.d to rc5.d, without their order number, which insserv
# renumbers), the service units that systemd runs where it is the machine's
# init, and the daemons that run in this machine's root (a chroot's, in a
# chroot): processes that lead a session of their own without a terminal, as
# a daemon makes itself. (What users' sessions start, /etc/systemd/user/, and
# the boot scripts of /etc/rcS.d are not listed.)
#   scripts/services.sh                  what there is now
#   scripts/services.sh --since FILE     what there is now that FILE, an
#                                        earlier output, does not hold; fails
#                                        where there is any
# For the runs of the test command on a fresh machine, which must leave it
# as it was (doc/testing.md): its output before, then --since after. As root,
# which reads every process's root.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
[ -r /proc/self/stat ] || error "no /proc here (a chroot's must be mounted)"

services() {
    local link name pid stat fields root
    for link in /etc/systemd/system/*.wants/*; do
        [ -L "$link" ] || [ -e "$link" ] || continue
        echo "enabled: ${link#/etc/systemd/system/}"
    done
    for link in /etc/rc[2-5].d/S*; do
        [ -e "$link" ] || [ -L "$link" ] || continue
        name=${link##*/S}
        link=${link%/*}
        echo "enabled: ${link#/etc/}/${name#[0-9][0-9]}"
    done
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
        systemctl list-units --type=service --state=running --plain --no-legend |
            awk '{print "running: unit " $1}'
    fi
    root=$(stat -c %d:%i /)
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        [ "$(stat -L -c %d:%i "/proc/$pid/root/" 2>/dev/null)" = "$root" ] || continue
        fields=$(cat "$stat" 2>/dev/null) || continue
        name=${fields#*(}
        name=${name%)*}
        # After the name: state, parent, group, session, terminal.
        read -r _ _ _ session terminal _ <<<"${fields##*) }"
        if [ "$session" = "$pid" ] && [ "$terminal" = 0 ]; then
            echo "running: $name"
        fi
    done
}

case "${1:-}" in
"") services | LC_ALL=C sort -u ;;
--since)
    [ $# -gt 1 ] || usage_error "--since names no FILE"
    before=$2
    new=$(LC_ALL=C comm -13 <(LC_ALL=C sort -u "$before") <(services | LC_ALL=C sort -u))
    if [ -n "$new" ]; then
        error "enabled or running since $before:"$'\n'"$(sed 's/^/    /' <<<"$new")"
    fi
    echo "services: nothing enabled or started since $before"
    ;;
*) usage_error "unknown argument $1" ;;
esac
