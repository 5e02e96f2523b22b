# shellcheck shell=sh
# The prologue of every script of scripts/, sourced at its top after its
# header and its `set` line (POSIX sh: two of the scripts are sh scripts):
#   . "$(dirname "$0")/lib/prologue.sh"
# - With -h or --help as its first argument the script prints its usage, which
#   is its header (the comment lines after the first line, down to the first
#   line that is no comment), on standard output, and ends with status 0,
#   having done nothing else (scripts/help-test.sh checks every script).
# - It goes to the project's top folder, where the script's paths are
#   relative to, but where the script has set runs_here=1 before this (a
#   script that runs a command in the caller's folder).
# - It defines error, usage_error, skip_all and part_not_run
#   (scripts/lib/helpers.sh).
case "${1:-}" in
-h | --help)
    {
        read -r _
        while IFS= read -r line; do
            case "$line" in
            '#'*) line=${line#\#}; echo "${line# }" ;;
            *) break ;;
            esac
        done
    } <"$0"
    exit 0
    ;;
esac
# shellcheck source=scripts/lib/helpers.sh
. "$(dirname "$0")/lib/helpers.sh"
[ "${runs_here:-}" = 1 ] || cd "$(dirname "$0")/.." || exit
