# shellcheck shell=bash
# The test legs: one file each in scripts/legs/, NAME.sh, which
# scripts/test.sh finds, sourced (bash) after scripts/lib/apt.sh, in the
# project's top folder. A leg file sets
#   description="..."    what it tests, on one line (scripts/test.sh --list)
#   needs=(LEG...)       the legs that must have passed before it starts
#   packages=(NAME...)   the Debian packages it needs (name or name:arch)
# and defines
#   run()                the leg itself: its status is the leg's (0 passed,
#                        $QUORVANE_SKIP_STATUS skipped, with a line
#                        "...: skipped: REASON"; anything else failed)
# and may set or define
#   optional_packages=() packages whose absence the leg itself reports as a skip
#   prepare()            work before any leg starts, one leg at a time (what
#                        the package manager fetches into the cache)
# and nothing else: scripts/test.sh refuses a leg file that sets or defines
# anything else, lacks description or run, or needs a leg that is not there,
# itself, or a leg that needs it.

legs_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../legs" && pwd)
# What leg files may use besides scripts/lib/apt.sh's.
# shellcheck source=scripts/lib/windows.sh
. "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# A leg's status when it cannot run here (with its reason).
export QUORVANE_SKIP_STATUS=77

# What the report table needs, in every leg that runs it: the NTFS volume
# (ntfs-3g) and the pass-through file system (bindfs) it mounts, the tracer
# of its fault injections (strace), the whole-second ext4 volume's mkfs
# (e2fsprogs), and the zones it reports in (tzdata).
# shellcheck disable=SC2034 # for the leg files
report_table_packages=(ntfs-3g bindfs strace e2fsprogs tzdata)

# The legs' names, in the folder's order.
leg_names() {
    local file
    for file in "$legs_dir"/*.sh; do
        [ -f "$file" ] && basename "$file" .sh
    done
}

# Reads the leg named into this shell (a subshell of the caller's: the
# caller's variables of the lists' names are not the leg's).
load_leg() {
    unset description needs packages optional_packages
    unset -f prepare run
    # shellcheck disable=SC2034 # what the leg leaves unset is empty
    description='' needs=() packages=() optional_packages=()
    # shellcheck source=/dev/null
    . "$legs_dir/$1.sh"
}

# One of a leg's lists (needs, packages, optional_packages), a word a line.
leg_list() {
    (
        load_leg "$1"
        declare -n list=$2
        [ ${#list[@]} -eq 0 ] || printf '%s\n' "${list[@]}"
    )
}

# A leg's description.
leg_description() {
    (load_leg "$1" && echo "$description")
}

# What is wrong with the leg file named, a line each; nothing where it is
# right. Its needs are checked against the legs there are, not followed.
leg_problems() {
    local file=$legs_dir/$1.sh
    if ! bash -n "$file" 2>/dev/null; then
        echo "is no bash script: $(bash -n "$file" 2>&1 | head -1)"
        return
    fi
    (
        local variables='' functions='' name='' need=''
        variables=$(compgen -v | sort)
        functions=$(compgen -A function | sort)
        load_leg "$1" >/dev/null 2>&1 || { echo "fails when it is read"; exit; }
        # Its own names are in lower case; the shell's own are not.
        for name in $(comm -13 <(echo "$variables") <(compgen -v | sort)); do
            [[ "$name" =~ ^(description|needs|packages|optional_packages|[A-Z0-9_]+)$ ]] ||
                echo "sets $name, which a leg does not (description, needs, packages, optional_packages)"
        done
        for name in $(comm -13 <(echo "$functions") <(compgen -A function | sort)); do
            [[ "$name" =~ ^(run|prepare)$ ]] || echo "defines $name(), which a leg does not (run, prepare)"
        done
        declare -F run >/dev/null || echo "defines no run()"
        [ -n "$description" ] || echo "sets no description"
        for need in "${needs[@]}"; do
            if [ "$need" = "$1" ]; then
                echo "needs itself"
            elif [ ! -f "$legs_dir/$need.sh" ]; then
                echo "needs $need, which is no leg (the legs: $(leg_names | paste -sd ' '))"
            fi
        done
    )
}

# A chain of legs that need each other (a -> b -> a), or nothing (a leg that
# needs itself is leg_problems'):
#   leg_cycle NEEDS   (NEEDS: the name of an associative array, leg -> needs)
leg_cycle() {
    local -n needs_of=$1
    local -A finished=()
    local leg
    for leg in "${!needs_of[@]}"; do
        leg_cycle_from "$leg" || return 0
    done
}
# Depth first from a leg, the legs on the way to it after it; fails, with the
# chain, where a need is on the way. (leg_cycle's needs_of and finished.)
leg_cycle_from() {
    local leg=$1 need
    shift
    local path=("$@" "$leg")
    [ -z "${finished[$leg]:-}" ] || return 0
    for need in ${needs_of[$leg]:-}; do
        [ "$need" != "$leg" ] || continue
        if [[ " ${path[*]} " == *" $need "* ]]; then
            local chain='' on=''
            for leg in "${path[@]}" "$need"; do
                [ "$leg" != "$need" ] || on=1
                [ -z "$on" ] || chain+="${chain:+ -> }$leg"
            done
            echo "$chain"
            return 1
        fi
        leg_cycle_from "$need" "${path[@]}" || return 1
    done
    finished[$leg]=1
}

# Installs what the leg named needs, for a script of the leg that is run by
# itself (scripts/test.sh installs every chosen leg's at once).
need_leg_packages() {
    local packages
    mapfile -t packages < <(leg_list "$1" packages)
    need_packages "${packages[@]}"
}
