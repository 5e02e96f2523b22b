# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the user.DOSATTRIB parser under libFuzzer, for 30 seconds"
packages=(cmake make clang libclang-rt-dev)
run() {
    scripts/fuzz.sh 30
}
