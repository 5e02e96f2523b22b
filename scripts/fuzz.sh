#!/usr/bin/env bash
# Fuzzes the user.DOSATTRIB parser with libFuzzer for a bounded time
# (default 30 s): scripts/fuzz.sh [seconds]. Fails on any crash, sanitizer
# report or broken invariant; the input that did it is left in build-fuzz/.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
need_commands cmake=cmake make=make clang++=clang libclang-rt-dev
seconds=${1:-30}
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target dos_attrib_fuzz -j "$(nproc)" >/dev/null
mkdir -p build-fuzz/corpus
cd build-fuzz
if ./dos_attrib_fuzz -max_total_time="$seconds" -max_len=512 -timeout=10 \
    corpus ../tests/fuzz/corpus >fuzz.log 2>&1; then
    grep -E '^Done|DONE' fuzz.log | tail -1
    echo "fuzz: no crash in $seconds s ($(ls corpus | wc -l) inputs kept)"
else
    tail -30 fuzz.log
    echo "fuzz: failed, see build-fuzz/fuzz.log" >&2
    exit 1
fi
