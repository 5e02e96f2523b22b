#!/usr/bin/env bash
# Builds both targets and runs every test, in legs: one file each in
# scripts/legs/ (the format: scripts/lib/legs.sh).
#   scripts/test.sh [LEG...]     the named legs (default: all of them)
#   scripts/test.sh --list       each leg, the legs it needs, what it tests
#
# The legs that a chosen leg needs run too. Every leg runs as soon as what
# it needs has passed, in parallel with the others. A line says when each
# starts and ends (passed, FAILED or skipped, with its time); its whole
# output goes to build-logs/LEG.log, and a failing leg's output is shown when
# it fails. A table of the legs, their times and their processor times closes
# the run, which fails if any leg fails. A leg file that breaks the format is
# refused, with what is wrong, before anything runs, and so is a table of
# scripts/ that breaks its format (scripts/lib/tables.sh) or names a release
# or an architecture that is not there.
# The packages the legs need are installed first, all at once, and what they
# fetch (kernel, OpenZFS, other architectures' C libraries) is fetched into
# the cache (scripts/lib/apt.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib/apt.sh
. scripts/lib/legs.sh
# The tables first: the legs read them. What their rows name is checked once
# their format is right.
faults=$(for table in $(table_names); do table_problems "$table"; done)
[ -n "$faults" ] || faults=$(architecture_problems; windows_problems)
[ -z "$faults" ] || { sed 's/^/test.sh: /' <<<"$faults" >&2; exit 2; }
mapfile -t all < <(leg_names)
declare -A needs=() chosen=()
problems=0
for leg in "${all[@]}"; do
    while read -r problem; do
        echo "test.sh: scripts/legs/$leg.sh $problem" >&2
        problems=1
    done < <(leg_problems "$leg")
    needs[$leg]=$(leg_list "$leg" needs 2>/dev/null | tr '\n' ' ')
done
cycle=$(leg_cycle needs)
[ -z "$cycle" ] || { echo "test.sh: legs that need each other: $cycle" >&2; problems=1; }
[ "$problems" -eq 0 ] || exit 2

if [ "${1:-}" = --list ]; then
    printf '%-10s %-16s %s\n' leg needs "what it tests"
    for leg in "${all[@]}"; do
        printf '%-10s %-16s %s\n' "$leg" "${needs[$leg]:--}" "$(leg_description "$leg")"
    done
    exit 0
fi
[ $# -gt 0 ] || set -- "${all[@]}"
# The legs named and, one after the other, the legs they need.
add_leg() {
    [ -n "${needs[$1]+set}" ] ||
        { echo "test.sh: no leg '$1'; the legs: ${all[*]}" >&2; exit 2; }
    [ -z "${chosen[$1]:-}" ] || return 0
    chosen[$1]=1
    local need
    for need in ${needs[$1]}; do add_leg "$need"; done
}
for leg in "$@"; do add_leg "$leg"; done
legs=()
for leg in "${all[@]}"; do
    [ -z "${chosen[$leg]:-}" ] || legs+=("$leg")
done
logs=build-logs
mkdir -p "$logs"

# What the chosen legs need, all at once (the package manager runs one at a
# time); as another user than root, one message names all of it.
packages=() optional=()
for leg in "${legs[@]}"; do
    mapfile -t -O "${#packages[@]}" packages < <(leg_list "$leg" packages)
    mapfile -t -O "${#optional[@]}" optional < <(leg_list "$leg" optional_packages)
done
if [ "$(id -u)" -ne 0 ]; then
    need_packages "${packages[@]}" "${optional[@]}"
fi
need_packages "${packages[@]}"
# Where these cannot be installed, their leg is skipped with the reason.
[ ${#optional[@]} -eq 0 ] || (need_packages "${optional[@]}") || true
# What the legs fetch, one leg after the other (one package list in the cache),
# before they start.
for leg in "${legs[@]}"; do
    (load_leg "$leg"; if declare -F prepare >/dev/null; then prepare; fi)
done

# ---------------------------------------------------------------------------
# Running them: each in the background into its log, started when what it
# needs has passed.

declare -A state=() started=() took=() leg_of=()
clock() { date +%H:%M:%S; }
start_leg() {
    local leg=$1
    echo "[$(clock)] $leg: started"
    started[$leg]=$SECONDS
    # The leg runs in a shell of its own, where a command that fails ends it
    # (set -e), and its processor time is that shell's (`times` here, whose
    # one child it is): on a machine of few CPUs, what the legs share.
    (
        status=0
        bash -c 'set -euo pipefail; . scripts/lib/apt.sh; . scripts/lib/legs.sh; load_leg "$1"; run' \
            leg "$leg" || status=$?
        times >"$logs/$leg.times"
        awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] }
                       printf "%d\n", s + 0.5 }' "$logs/$leg.times" >"$logs/$leg.cpu"
        exit "$status"
    ) >"$logs/$leg.log" 2>&1 &
    leg_of[$!]=$leg
    state[$leg]=running
}
end_leg() {
    local leg=$1 status=$2 result reason=
    took[$leg]=$((SECONDS - ${started[$leg]}))
    case "$status" in
    0) result=passed ;;
    "$QUORVANE_SKIP_STATUS") result=skipped
        reason=$(sed -n 's/^.*: skipped: /: /p' "$logs/$leg.log" | tail -1) ;;
    *) result=FAILED ;;
    esac
    state[$leg]=$result
    echo "[$(clock)] $leg: $result (${took[$leg]} s)$reason"
    if [ "$result" = FAILED ]; then
        echo "---- $logs/$leg.log"
        cat "$logs/$leg.log"
        echo "---- end of $logs/$leg.log"
    fi
}
run_start=$SECONDS
while :; do
    for leg in "${legs[@]}"; do
        [ -z "${state[$leg]:-}" ] || continue
        ready=1
        for need in ${needs[$leg]}; do
            case "${state[$need]:-}" in
            passed) ;;
            "" | running) ready= ;;
            *) ready=
                state[$leg]="not run"
                took[$leg]=0
                echo "[$(clock)] $leg: not run ($need: ${state[$need]})" ;;
            esac
        done
        [ -z "$ready" ] || start_leg "$leg"
    done
    [ ${#leg_of[@]} -gt 0 ] || break
    status=0
    wait -n -p done_pid "${!leg_of[@]}" || status=$?
    leg=${leg_of[$done_pid]}
    unset "leg_of[$done_pid]"
    end_leg "$leg" "$status"
done

echo
printf '%-10s %-8s %6s %8s\n' leg result time "CPU time"
failed=()
cpu_all=0
for leg in "${legs[@]}"; do
    cpu=$(cat "$logs/$leg.cpu" 2>/dev/null || echo 0)
    cpu_all=$((cpu_all + cpu))
    printf '%-10s %-8s %4s s %6s s\n' "$leg" "${state[$leg]:-not run}" "${took[$leg]:-0}" "$cpu"
    case "${state[$leg]:-not run}" in passed | skipped) ;; *) failed+=("$leg") ;; esac
done
printf '%-10s %-8s %4s s %6s s\n' all "" "$((SECONDS - run_start))" "$cpu_all"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "test.sh: passed: $*"
