# shellcheck shell=bash
# The test legs: one file each in scripts/legs/, NAME.sh, which
# scripts/test.sh finds, sourced (bash) after scripts/lib/apt.sh, in the
# project's top folder. A leg file sets
#   needs=(STEP...)      the legs that must have passed before it starts
#   packages=(NAME...)   the Debian packages it needs (name or name:arch)
# and defines
#   run()                the leg itself: its status is the leg's (0 passed,
#                        $QUORVANE_SKIP_STATUS skipped, with a line
#                        "...: skipped: REASON"; anything else failed)
# and may set or define
#   optional_packages=() packages whose absence the leg itself reports as a skip
#   prepare()            work before any leg starts, one leg at a time (what
#                        the package manager fetches into the cache)
# The first comment lines say what it tests.

legs_dir=$(dirname "${BASH_SOURCE[0]}")/../legs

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
    unset needs packages optional_packages
    unset -f prepare run
    # shellcheck disable=SC2034 # what the leg leaves unset is empty
    needs=() packages=() optional_packages=()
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

# Installs what the leg named needs, for a script of the leg that is run by
# itself (scripts/test.sh installs every chosen leg's at once).
need_leg_packages() {
    local packages
    mapfile -t packages < <(leg_list "$1" packages)
    need_packages "${packages[@]}"
}
