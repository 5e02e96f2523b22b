# shellcheck shell=sh
# What every script of scripts/ and every leg says when it stops, each on one
# stream with one status (POSIX sh: two of the scripts are sh scripts). The
# name that opens each line is the script's, without .sh (a leg's: the leg's).
#   error MESSAGE...         "NAME: MESSAGE" on standard error, status 1
#   usage_error MESSAGE...   "NAME: MESSAGE (--help: the usage)" on
#                            standard error, status 2: the arguments are wrong
#   skip_all REASON...       "NAME: skipped: REASON" on standard output,
#                            status $QUORVANE_SKIP_STATUS: it cannot run here
#   part_not_run WHAT...     "NAME: not run here: WHAT" on standard output,
#                            and goes on: a part of it cannot run here (WHAT
#                            says which and why); scripts/test.sh names it in
#                            its last lines

# A leg's or a script's status when it cannot run here (with its reason).
QUORVANE_SKIP_STATUS=77
export QUORVANE_SKIP_STATUS
script_name=${0##*/}
script_name=${script_name%.sh}

error() {
    echo "$script_name: $*" >&2
    exit 1
}
usage_error() {
    echo "$script_name: $* (--help: the usage)" >&2
    exit 2
}
skip_all() {
    echo "$script_name: skipped: $*"
    exit "$QUORVANE_SKIP_STATUS"
}
part_not_run() {
    echo "$script_name: not run here: $*"
}
