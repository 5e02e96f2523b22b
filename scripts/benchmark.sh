#!/usr/bin/env bash
# Instructions per report, counted by callgrind (repeatable, unlike time on a
# shared machine): quorvane FILE against coreutils stat FILE, same file, same
# run, same zone, and the same environment of their own (the loader reads
# every variable of it at start-up, in both, so the caller's environment would
# push the ratio towards 1). Prints both counts and the ratio; fails above the
# target.
#   scripts/benchmark.sh [path/to/quorvane]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/packages.sh
need_packages valgrind coreutils
target=0.33
tool=${1:-}
if [ -z "$tool" ]; then
    scripts/build.sh
    tool=build/quorvane
fi
file=$(mktemp)
trap 'rm -f "$file"' EXIT
echo "sample" >"$file"

count() {
    env -i TZ=Europe/Berlin LC_ALL=C PATH=/usr/bin:/bin \
        "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        2>&1 >/dev/null | awk '/Collected :/ {print $NF}'
}
ours=$(count "$(realpath "$tool")" "$file")
theirs=$(count "$(command -v stat)" "$file")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.3f", a / b}')
echo "instructions: quorvane $ours, stat $theirs, ratio $ratio (target <= $target)"
awk -v r="$ratio" -v t="$target" 'BEGIN {exit !(r <= t)}' || { echo "ratio above target" >&2; exit 1; }
