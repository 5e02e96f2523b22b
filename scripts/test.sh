#!/usr/bin/env bash
# Builds both targets and runs every test, in legs: one file each in
# scripts/legs/ (the format: scripts/lib/legs.sh).
#   scripts/test.sh [--strict] [LEG...]  the named legs (default: all of them)
#   scripts/test.sh --list               each leg, the legs it needs, what it tests
#   scripts/test.sh --packages [LEG...]  the Debian packages those legs install
#   scripts/test.sh --help               this
#
# The legs that a chosen leg needs run too. Every leg runs as soon as what
# it needs has passed, in parallel with the others. A line says when each
# starts and ends (passed, FAILED or skipped, with its time); its whole
# output goes to build-logs/LEG.log, and a failing leg's output is shown when
# it fails. A table of the legs, their times and their processor times closes
# the run, which fails if any leg fails; its last lines name the legs that
# skipped (status $QUORVANE_SKIP_STATUS) and those that ran only in part (a
# line "NAME: not run here: WHAT" in the leg's output, scripts/lib/helpers.sh's
# part_not_run), with what was not run. With --strict a leg that skips fails
# the run too (a CI machine that cannot run a leg fails). A leg file that
# breaks the format is refused, with what is wrong, before anything runs, and
# so is a table of scripts/ that breaks its format (scripts/lib/tables.sh) or
# names a release or an architecture that is not there.
# The packages the chosen legs need are installed first, without what they
# recommend, and what they fetch (the virtual machine's kernel, Samba and
# OpenZFS, other architectures' C libraries, hardening-check) is fetched into
# the cache (scripts/lib/apt.sh), installed nowhere.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
strict=
[ "${1:-}" != --strict ] || { strict=1; shift; }
case "${1:-}" in
--list | --packages) [ -z "$strict" ] || usage_error "--strict runs legs: not with $1" ;;
-*) usage_error "unknown option $1 (--strict, --list, --packages, --help)" ;;
esac
. scripts/lib/apt.sh
. scripts/lib/legs.sh
# The tables first: the legs read them. What their rows name is checked once
# their format is right.
faults=$(for table in $(table_names); do table_problems "$table"; done)
[ -n "$faults" ] || faults=$(architecture_problems; windows_problems)
[ -z "$faults" ] || { sed 's/^/test: /' <<<"$faults" >&2; exit 2; }
# The machine's release, settled once for every leg and script.
host_release >/dev/null
mapfile -t all < <(leg_names)
problems=0
for leg in "${all[@]}"; do
    if declarations=$(leg_read "$leg"); then
        eval "$declarations"
    else
        problems=1
    fi
done
[ "$problems" -eq 0 ] || exit 2
cycle=$(leg_cycle leg_needs)
[ -z "$cycle" ] || { echo "test: legs that need each other: $cycle" >&2; exit 2; }

if [ "${1:-}" = --list ]; then
    printf '%-10s %-16s %s\n' leg needs "what it tests"
    for leg in "${all[@]}"; do
        printf '%-10s %-16s %s\n' "$leg" "${leg_needs[$leg]:--}" "${leg_description[$leg]}"
    done
    exit 0
fi
packages_only=
[ "${1:-}" != --packages ] || { packages_only=1; shift; }
[ $# -gt 0 ] || set -- "${all[@]}"
# The legs named and, one after the other, the legs they need.
declare -A chosen=()
add_leg() {
    [ -n "${leg_needs[$1]+set}" ] ||
        { echo "test: no leg '$1'; the legs: ${all[*]}" >&2; exit 2; }
    [ -z "${chosen[$1]:-}" ] || return 0
    chosen[$1]=1
    local need
    for need in ${leg_needs[$1]}; do add_leg "$need"; done
}
for leg in "$@"; do add_leg "$leg"; done
legs=()
for leg in "${all[@]}"; do
    [ -z "${chosen[$leg]:-}" ] || legs+=("$leg")
done
logs=build-logs
mkdir -p "$logs"

# What the chosen legs need, all at once (the package manager runs one at a
# time); as another user than root, one message names all of it. Where that
# fails, each leg's by itself: a leg whose packages cannot be installed
# fails, naming them, and the others run; optional packages that cannot be
# installed are the leg's own to report.
packages=() optional=()
for leg in "${legs[@]}"; do
    read -ra list <<<"${leg_packages[$leg]}"
    packages+=("${list[@]}")
    read -ra list <<<"${leg_optional_packages[$leg]}"
    optional+=("${list[@]}")
done
if [ -n "$packages_only" ]; then
    printf '%s\n' "${packages[@]}" "${optional[@]}" | sort -u
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    need_packages "${packages[@]}" "${optional[@]}"
fi
declare -A uninstallable=()
if ! (need_packages "${packages[@]}" "${optional[@]}"); then
    echo "test: installing the packages of each leg by itself"
    for leg in "${legs[@]}"; do
        read -ra list <<<"${leg_packages[$leg]}"
        (need_packages "${list[@]}") ||
            uninstallable[$leg]=$(missing_packages "${list[@]}" | paste -sd ' ')
        read -ra list <<<"${leg_optional_packages[$leg]}"
        [ ${#list[@]} -eq 0 ] || (need_packages "${list[@]}") || true
    done
fi
# What the legs fetch, one leg after the other (one package list in the cache),
# before they start.
for leg in "${legs[@]}"; do
    [ -z "${uninstallable[$leg]+set}" ] || continue
    (eval "${leg_functions[$leg]}"; if declare -F prepare >/dev/null; then prepare; fi)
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
        bash -c 'set -euo pipefail; . scripts/lib/legs.sh; eval "$1"; run' \
            "$leg" "${leg_functions[$leg]}" || status=$?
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
for leg in "${!uninstallable[@]}"; do
    state[$leg]=FAILED
    took[$leg]=0
    echo "[$(clock)] $leg: FAILED (its packages cannot be installed: ${uninstallable[$leg]})"
done
while :; do
    for leg in "${legs[@]}"; do
        [ -z "${state[$leg]:-}" ] || continue
        ready=1
        for need in ${leg_needs[$leg]}; do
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
failed=() passed=() skipped=()
cpu_all=0
for leg in "${legs[@]}"; do
    cpu=$(cat "$logs/$leg.cpu" 2>/dev/null || echo 0)
    cpu_all=$((cpu_all + cpu))
    printf '%-10s %-8s %4s s %6s s\n' "$leg" "${state[$leg]:-not run}" "${took[$leg]:-0}" "$cpu"
    case "${state[$leg]:-not run}" in
    passed) passed+=("$leg") ;;
    skipped) skipped+=("$leg") ;;
    *) failed+=("$leg") ;;
    esac
done
printf '%-10s %-8s %4s s %6s s\n' all "" "$((SECONDS - run_start))" "$cpu_all"
# What each leg that ran did not run here, a line each.
for leg in "${legs[@]}"; do
    [ -f "$logs/$leg.log" ] || continue
    sed -n "s/^[^ ]*: not run here: /test: $leg ran in part: not run here: /p" "$logs/$leg.log"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: failed: ${failed[*]}${skipped[*]:+ (skipped: ${skipped[*]})}" >&2
    exit 1
fi
if [ -n "$strict" ] && [ ${#skipped[@]} -gt 0 ]; then
    echo "test: failed (--strict): skipped: ${skipped[*]} (passed: ${passed[*]:-none})" >&2
    exit 1
fi
echo "test: passed: ${passed[*]}${skipped[*]:+ (skipped: ${skipped[*]})}"
