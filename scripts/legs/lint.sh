# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="clang-format and clang-tidy over src/, shellcheck over the scripts"
needs=(build)
packages=(clang-format clang-tidy shellcheck)
run() {
    scripts/lint.sh build-test
}
