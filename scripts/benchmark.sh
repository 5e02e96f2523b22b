#!/usr/bin/env bash
# Instructions per report, counted by callgrind (repeatable, unlike time on a
# shared machine): quorvane FILE against coreutils stat FILE, same file, same
# run, same zone, and the same environment of their own (the loader reads
# every variable of it at start-up, in both, so the caller's environment would
# push the ratio towards 1). Prints the counts and the ratios, for the
# dynamic build (the .deb's) and the static one (the tarballs'); fails where
# one is above its target.
#   scripts/benchmark.sh [DYNAMIC_QUORVANE [STATIC_QUORVANE]]
# Without them, builds both (build/quorvane, build-static/benchmark/quorvane).
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
need_commands valgrind=valgrind stat=coreutils cmake=cmake
dynamic=${1:-}
static=${2:-}
if [ -z "$dynamic" ]; then
    scripts/build.sh
    dynamic=build/quorvane
fi
if [ -z "$static" ]; then
    cmake -S . -B build-static/benchmark -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQUORVANE_STATIC=ON >/dev/null
    cmake --build build-static/benchmark -j "$(nproc)" >/dev/null
    static="build-static/benchmark/quorvane"
fi
file=$(mktemp)
trap 'rm -f "$file"' EXIT
echo "sample" >"$file"

count() {
    env -i TZ=Europe/Berlin LC_ALL=C PATH=/usr/bin:/bin \
        "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        2>&1 >/dev/null | awk '/Collected :/ {print $NF}'
}
theirs=$(count "$(command -v stat)" "$file")
failed=
for build in dynamic:0.33 static:0.15; do
    target=${build#*:}
    build=${build%:*}
    ours=$(count "$(realpath "${!build}")" "$file")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.3f", a / b}')
    echo "instructions, $build build: quorvane $ours, stat $theirs, ratio $ratio (target <= $target)"
    awk -v r="$ratio" -v t="$target" 'BEGIN {exit !(r <= t)}' ||
        { echo "$build build: ratio above target" >&2; failed=1; }
done
[ -z "$failed" ]
