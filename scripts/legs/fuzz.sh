# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# fuzz: the user.DOSATTRIB parser under libFuzzer, for 30 seconds.
needs=()
packages=(cmake make clang libclang-rt-dev)
run() {
    scripts/fuzz.sh 30
}
