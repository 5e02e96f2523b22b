#!/usr/bin/env bash
# Builds both targets and runs every test, in legs: one file each in
# scripts/legs/ (what each tests: its first lines, and the table of legs in
# doc/testing.md; the file format: scripts/lib/legs.sh).
#   scripts/test.sh [LEG...]     the named legs (default: all of them)
#
# The legs that a chosen leg needs run too. Every leg runs as soon as what
# it needs has passed, in parallel with the others. A line says when each
# starts and ends (passed, FAILED or skipped, with its time); its whole
# output goes to build-logs/LEG.log, and a failing leg's output is shown when
# it fails. A table of the legs closes the run, which fails if any leg fails.
# The packages the legs need are installed first, all at once, and what they
# fetch (kernel, OpenZFS, other architectures' C libraries) is fetched into
# the cache (scripts/lib/apt.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib/apt.sh
. scripts/lib/legs.sh
mapfile -t all < <(leg_names)
[ $# -gt 0 ] || set -- "${all[@]}"
declare -A needs=() chosen=()
for leg in "${all[@]}"; do
    needs[$leg]=$(leg_list "$leg" needs | tr '\n' ' ')
done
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
steps=()
for leg in "${all[@]}"; do
    [ -z "${chosen[$leg]:-}" ] || steps+=("$leg")
done
export quorvane_steps="${steps[*]}"
logs=build-logs
mkdir -p "$logs"
export QUORVANE_SKIP_STATUS=77 # a leg that cannot run here ends so, with its reason

# What the chosen legs need, all at once (the package manager runs one at a
# time); as another user than root, one message names all of it.
packages=() optional=()
for leg in "${steps[@]}"; do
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
for leg in "${steps[@]}"; do
    (load_leg "$leg"; if declare -F prepare >/dev/null; then prepare; fi)
done

# No Mono or Gecko installer, and no Wayland driver (Wine 10's writes a line
# to standard error where it finds no XDG_RUNTIME_DIR).
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv="
export WINEPREFIX="$PWD/build-windows/wineprefix"

# ---------------------------------------------------------------------------
# Running them: each in the background into its log, started when what it
# needs has passed.

declare -A state=() started=() took=() pid_of=()
clock() { date +%H:%M:%S; }
start_step() {
    local step=$1
    echo "[$(clock)] $step: started"
    started[$step]=$SECONDS
    (load_leg "$step" && run) >"$logs/$step.log" 2>&1 &
    pid_of[$!]=$step
    state[$step]=running
}
end_step() {
    local step=$1 status=$2 result reason=
    took[$step]=$((SECONDS - ${started[$step]}))
    case "$status" in
    0) result=passed ;;
    77) result=skipped
        reason=$(sed -n 's/^.*: skipped: /: /p' "$logs/$step.log" | tail -1) ;;
    *) result=FAILED ;;
    esac
    state[$step]=$result
    echo "[$(clock)] $step: $result (${took[$step]} s)$reason"
    if [ "$result" = FAILED ]; then
        echo "---- $logs/$step.log"
        cat "$logs/$step.log"
        echo "---- end of $logs/$step.log"
    fi
}
trap 'wineserver --kill 2>/dev/null || true' EXIT
run_start=$SECONDS
while :; do
    for step in "${steps[@]}"; do
        [ -z "${state[$step]:-}" ] || continue
        ready=1
        for need in ${needs[$step]}; do
            case "${state[$need]:-}" in
            passed) ;;
            "" | running) ready= ;;
            *) ready=
                state[$step]="not run"
                took[$step]=0
                echo "[$(clock)] $step: not run ($need: ${state[$need]})" ;;
            esac
        done
        [ -z "$ready" ] || start_step "$step"
    done
    [ ${#pid_of[@]} -gt 0 ] || break
    status=0
    wait -n -p done_pid "${!pid_of[@]}" || status=$?
    step=${pid_of[$done_pid]}
    unset "pid_of[$done_pid]"
    end_step "$step" "$status"
done

echo
printf '%-10s %-8s %6s\n' step result time
failed=()
for step in "${steps[@]}"; do
    # A leg that never became ready (legs that need each other) did not run.
    state[$step]=${state[$step]:-not run}
    printf '%-10s %-8s %4s s\n' "$step" "${state[$step]}" "${took[$step]:-0}"
    case "${state[$step]}" in passed | skipped) ;; *) failed+=("$step") ;; esac
done
printf '%-10s %-8s %4s s\n' all "" "$((SECONDS - run_start))"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "test.sh: passed: $*"
