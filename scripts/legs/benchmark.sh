# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="instructions per report against coreutils stat, dynamic and static"
needs=(build)
packages=(valgrind coreutils)
run() {
    scripts/benchmark.sh build-test/quorvane
}
