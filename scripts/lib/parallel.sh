# shellcheck shell=bash
# Running one job per item at once, and reporting them. Sourced by the
# scripts that build or test several architectures.

# Runs `JOB ITEM` for every ITEM at once, each one's output into
# LOGDIR/ITEM.log, and waits for them all; `parallel_failed` then names the
# items whose job failed.
in_parallel() {
    local logs=$1 job=$2 item i
    shift 2
    local pids=()
    for item in "$@"; do
        "$job" "$item" >"$logs/$item.log" 2>&1 &
        pids+=($!)
    done
    parallel_failed=()
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || parallel_failed+=("${*:i+1:1}")
    done
}

# After in_parallel: each item's result and its output, indented, then one
# line `NAME: N WHAT in S s` with the failed ones; fails if any did.
#   report_parallel LOGDIR NAME WHAT START_SECONDS ITEM...
report_parallel() {
    local logs=$1 name=$2 what=$3 start=$4 item status
    shift 4
    for item in "$@"; do
        [[ " ${parallel_failed[*]} " == *" $item "* ]] && status=FAILED || status=passed
        echo "-- $item: $status"
        sed 's/^/   /' "$logs/$item.log"
    done
    echo "$name: $# $what in $((SECONDS - start)) s${parallel_failed[*]:+; failed: ${parallel_failed[*]}}"
    [ ${#parallel_failed[@]} -eq 0 ]
}
