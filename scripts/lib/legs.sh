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
#                        its status is the leg's (0 passed; skipped with
#                        skip_all REASON, status $QUORVANE_SKIP_STATUS;
#                        anything else failed), and part_not_run WHAT
#                        names a part of it that cannot run here
#                        (scripts/lib/helpers.sh)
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
# In three steps, in a subshell of its own:
# 1. bash reads it (bash -n): it is a bash script;
# 2. its lines, before any of it runs (leg_lines): each top-level line is a
#    comment, an assignment, or a function's first line, whose body runs
#    down to a line "}"; an assignment goes on over the lines after it until
#    bash reads it whole, and its value is checked (leg_value);
# 3. it is sourced with a guard: a DEBUG trap, which runs before each
#    command at the file's top and, where it fails, skips that command
#    (extdebug), lets through only the assignments that step 2 found, in
#    their order; what it then sets and defines is what a leg may.
leg_read() {
    local leg=$1
    (
        file="scripts/legs/$leg.sh" failed=''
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

        statements=()
        leg_lines <<<"$text"
        [ -z "$failed" ] || exit 1

        unset -f run prepare
        # shellcheck disable=SC2034 # what the leg leaves unset is empty
        description='' needs=() packages=() optional_packages=()
        guarded=0 functions='' variables='' level=$BASH_SUBSHELL
        variables=$(compgen -v | sort)
        guard() {
            # (A value's $(...) runs in a subshell, its one call checked in step 2.)
            [ "$BASH_SUBSHELL" -eq "$level" ] || return 0
            case "$BASH_COMMAND" in
            'eval "$text"' | 'trap - DEBUG') return 0 ;;
            esac
            if [ "${BASH_COMMAND//[[:space:]]/}" = "${statements[guarded]:-}" ]; then
                guarded=$((guarded + 1))
                return 0
            fi
            problem "runs \`$BASH_COMMAND\` at its top, where a leg file holds declarations only"
            return 1
        }
        functions=$(compgen -A function | sort)
        shopt -s extdebug
        trap guard DEBUG
        eval "$text"
        trap - DEBUG
        shopt -u extdebug
        [ -z "$failed" ] || exit 1
        for name in $(comm -13 <(echo "$variables") <(compgen -v | sort)); do
            [[ "$name" =~ ^(PIPESTATUS|BASH_.*|_)$ ]] ||
                problem "sets $name, which a leg does not (description, needs, packages, optional_packages)"
        done
        for name in $(comm -13 <(echo "$functions") <(compgen -A function | sort)); do
            [[ "$name" =~ ^(run|prepare)$ ]] ||
                problem "defines $name(), which a leg does not (run, prepare)"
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

# leg_read's step 2, over the leg file's lines on standard input: a problem
# for each line that is not a comment, an assignment of a leg's own
# (leg_value checks its value) or a function's first line (its name checked;
# its body is not read, down to a line "}"), and each assignment, without
# its blanks, into statements, in their order. (leg_read's problem,
# statements.)
leg_lines() {
    local line statement='' in_function='' name rest
    while IFS= read -r line; do
        if [ -n "$in_function" ]; then
            [ "$line" != "}" ] || in_function=''
            continue
        fi
        if [ -n "$statement" ]; then
            statement+=$'\n'$line
        elif [[ "$line" =~ ^[[:space:]]*(#.*)?$ ]]; then
            continue
        elif [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*)\(\)\ *\{(.*)$ ]]; then
            name=${BASH_REMATCH[1]} rest=${BASH_REMATCH[2]}
            [[ "$name" =~ ^(run|prepare)$ ]] || problem "defines $name(), which a leg does not (run, prepare)"
            [[ "$rest" =~ \}[[:space:]]*$ ]] || in_function=1
            continue
        elif [[ "$line" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; then
            statement=$line
        else
            problem "runs \`$line\` at its top, where a leg file holds declarations only"
            continue
        fi
        bash -n <<<"$statement" 2>/dev/null || continue # it goes on
        leg_value "$statement"
        statements+=("${statement//[[:space:]]/}")
        statement=''
    done
}

# leg_lines' check of one assignment: a name of a leg's own, and a value that
# runs nothing but $(FUNCTION ARGUMENT...) of a function of scripts/lib/, one
# simple command each, and expands nothing but $NAME, ${NAME}, ${NAME[@]} and
# ${NAME[@]:OFFSET:LENGTH}; an array's value may hold several words, any
# other one word. (leg_read's problem.)
leg_value() {
    local statement=$1 name value rest call command
    name=${statement%%=*}
    value=${statement#*=}
    [[ "$name" =~ ^(description|needs|packages|optional_packages)$ ]] ||
        problem "sets $name, which a leg does not (description, needs, packages, optional_packages)"
    if [[ "$value" =~ \`([^\`]*)\` ]]; then
        problem "runs \`${BASH_REMATCH[1]}\` in a value: a value's command is written \$(...)"
        return
    fi
    # Each expansion, then each call from the innermost out, becomes a plain word.
    rest=$value
    while [[ "$rest" =~ \$\{[A-Za-z_][A-Za-z0-9_]*(\[@\])?(:[0-9]+(:[0-9]+)?)?\}|\$[A-Za-z_][A-Za-z0-9_]* ]]; do
        rest=${rest/"${BASH_REMATCH[0]}"/value}
    done
    while [[ "$rest" =~ \$\(([^()]*)\) ]]; do
        call=${BASH_REMATCH[1]}
        command=${call#"${call%%[![:space:]]*}"}
        command=${command%%[[:space:]]*}
        if ! declare -F "$command" >/dev/null; then
            problem "runs $command in a value, which is no function of scripts/lib/ that a leg may call"
        elif [[ "$call" == *[\;\|\&\<\>]* ]]; then
            problem "runs more than one simple command in a value: \$($call)"
        fi
        rest=${rest/"${BASH_REMATCH[0]}"/value}
    done
    if [[ "$rest" == *'$'* ]]; then
        problem "expands or runs what a leg does not in a value: $value"
        return
    fi
    # What is left, quotes and all, is one word, or an array's words.
    while [[ "$rest" =~ \"[^\"]*\"|\'[^\']*\' ]]; do
        rest=${rest/"${BASH_REMATCH[0]}"/word}
    done
    if [[ "$rest" =~ ^\((.*)\)$ ]]; then
        rest=${BASH_REMATCH[1]}
        [[ "$rest" != *[\;\&\|\<\>\(\)]* ]] && return
    else
        [[ "$rest" != *[[:space:]\;\&\|\<\>\(\)]* ]] && return
    fi
    problem "runs \`${statement%%$'\n'*}\` at its top, where a leg file holds declarations only"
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
