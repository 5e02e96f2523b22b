# shellcheck shell=bash
# The test legs: one file each in scripts/legs/, NAME.sh, which
# scripts/test.sh finds and reads once (this is the one description of the
# format). A leg file holds declarations only, in bash: it sets
#   description="..."    what it tests, on one line (scripts/test.sh --list)
#   needs=(LEG...)       the legs that must have passed before it starts
#   packages=(NAME...)   the Debian packages it needs (name or name:arch),
#                        which scripts/test.sh installs before the legs start;
#                        a leg whose packages cannot be installed fails,
#                        naming them, and the others run
# and defines
#   run()                the leg itself, in the project's top folder, in a
#                        shell of its own with this file sourced and set -e:
#                        its status is the leg's (0 passed,
#                        $QUORVANE_SKIP_STATUS skipped, with a line
#                        "...: skipped: REASON"; anything else failed)
# and may set or define
#   optional_packages=() packages whose absence the leg itself reports as a skip
#   prepare()            work before any leg starts, one leg at a time (what
#                        the package manager fetches into the cache), in
#                        scripts/test.sh's shell, with scripts/lib/apt.sh
#                        sourced
# and nothing else. A value may call the functions of scripts/lib/ that this
# file sources ($(cross_compilers ...)), one simple command each, and the
# lists that are written here (report_table_packages). scripts/test.sh
# refuses, before anything runs and naming the file, a leg file that runs
# anything at its top (cd, echo > file, exit), sets or defines anything
# else, lacks description or run, or needs a leg that is not there, itself,
# or a leg that needs it.

legs_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
legs_dir=$(cd "$legs_lib/../legs" && pwd)
# What leg files may use: the tables' readers.
# shellcheck source=scripts/lib/windows.sh
. "$legs_lib/windows.sh"
# shellcheck source=scripts/lib/architectures.sh
. "$legs_lib/architectures.sh"
# shellcheck source=scripts/lib/releases.sh
. "$legs_lib/releases.sh"
# What a leg says when it stops (error, skip_all, part_not_run), and the
# status of a skip, $QUORVANE_SKIP_STATUS.
# shellcheck source=scripts/lib/helpers.sh
. "$legs_lib/helpers.sh"

# What the report table runs, in every leg and script that runs it, as
# COMMAND=PACKAGE (scripts/lib/apt.sh's need_commands): the NTFS volume
# (ntfs-3g) and the pass-through file system (bindfs) it mounts, the tracer
# of its fault injections (strace), the whole-second ext4 volume's mkfs
# (e2fsprogs); and the zones it reports in (tzdata). Their packages, for the
# leg files.
report_table_commands=(ntfs-3g=ntfs-3g bindfs=bindfs strace=strace mkfs.ext4=e2fsprogs tzdata)
# shellcheck disable=SC2034 # for the leg files
report_table_packages=("${report_table_commands[@]#*=}")

# What the media leg's virtual machine is made and run with, COMMAND=PACKAGE
# (scripts/media-test.sh; its busybox is fetched into the cache), and their
# packages, for the leg file.
media_vm_commands=(qemu-system-x86_64=qemu-system-x86 depmod=kmod cpio=cpio xz=xz-utils)
# shellcheck disable=SC2034 # for the leg files
media_vm_packages=("${media_vm_commands[@]#*=}")

# What one leg file declares, kept by the leg's name (leg_read).
# shellcheck disable=SC2034 # set by the lines leg_read prints, for scripts/test.sh
declare -gA leg_description=() leg_needs=() leg_packages=() leg_optional_packages=()
# shellcheck disable=SC2034 # likewise
declare -gA leg_functions=()

# The legs' names, in the folder's order.
leg_names() {
    local file
    for file in "$legs_dir"/*.sh; do
        [ -f "$file" ] && basename "$file" .sh
    done
}

# Reads the leg file named, once, and prints what it declares as the lines
# that set it into leg_description, leg_needs, leg_packages (words separated
# by blanks), leg_optional_packages and leg_functions (run and prepare, as
# declare -f prints them), for eval. Where the file breaks the format, says
# what is wrong instead, a line each on standard error naming the file, and
# fails. Its needs are checked against the legs there are, not followed.
leg_read() {
    local leg=$1
    (
        local file="scripts/legs/$leg.sh" text='' errors='' kind='' what='' failed=''
        local variables='' name='' need=''
        problem() {
            echo "${0##*/}: $file $*" >&2
            failed=1
        }
        text=$(<"$legs_dir/$leg.sh") || exit 1
        if ! errors=$(bash -n <<<"$text" 2>&1); then
            errors=${errors%%$'\n'*}
            problem "is no bash script: ${errors#bash: }"
            exit 1
        fi
        # bash prints the file back, as the body of a function, one statement
        # a line: what its top runs is read from that, before anything of it
        # runs.
        eval "leg_file() {
$text
:
}" 2>/dev/null || { problem "is no bash script: it does not make a function's body"; exit 1; }
        while read -r kind what; do
            case "$kind" in
            assign) [[ "$what" =~ ^(description|needs|packages|optional_packages)$ ]] ||
                problem "sets $what, which a leg does not (description, needs, packages, optional_packages)" ;;
            function) [[ "$what" =~ ^(run|prepare)$ ]] ||
                problem "defines $what(), which a leg does not (run, prepare)" ;;
            calls) declare -F "$what" >/dev/null ||
                problem "runs $what in a value, which is no function of scripts/lib/ that a leg may call" ;;
            redirects) problem "runs more than one simple command in a value: $what" ;;
            backquotes) problem "runs $what in a value: a value's command is written \$(...)" ;;
            *) problem "runs \`$what\` at its top, where a leg file holds declarations only" ;;
            esac
        done < <(declare -f leg_file | sed '1,2d; $d' | sed '$d' | awk -f "$legs_lib/leg-statements.awk")
        [ -z "$failed" ] || exit 1

        unset -f leg_file run prepare
        # shellcheck disable=SC2034 # what the leg leaves unset is empty
        local description='' needs=() packages=() optional_packages=()
        variables=$(compgen -v | sort)
        eval "$text" || { problem "fails when it is read"; exit 1; }
        for name in $(comm -13 <(echo "$variables") <(compgen -v | sort)); do
            [[ "$name" =~ ^(PIPESTATUS|BASH_.*|_)$ ]] ||
                problem "sets $name, which a leg does not (description, needs, packages, optional_packages)"
        done
        declare -F run >/dev/null || problem "defines no run()"
        [ -n "$description" ] || problem "sets no description"
        [[ "$description" != *$'\n'* ]] || problem "has a description of more than one line"
        for need in "${needs[@]}"; do
            if [ "$need" = "$leg" ]; then
                problem "needs itself"
            elif [ ! -f "$legs_dir/$need.sh" ]; then
                problem "needs $need, which is no leg (the legs: $(leg_names | paste -sd ' '))"
            fi
        done
        [ -z "$failed" ] || exit 1
        printf 'leg_description[%s]=%q\n' "$leg" "$description"
        printf 'leg_needs[%s]=%q\n' "$leg" "${needs[*]}"
        printf 'leg_packages[%s]=%q\n' "$leg" "${packages[*]}"
        printf 'leg_optional_packages[%s]=%q\n' "$leg" "${optional_packages[*]}"
        printf 'leg_functions[%s]=%q\n' "$leg" "$(declare -f run prepare 2>/dev/null)"
    )
}

# A chain of legs that need each other (a -> b -> a), or nothing (a leg that
# needs itself is leg_read's):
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
