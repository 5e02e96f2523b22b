# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the check of leg files, against broken ones, and every script's --help"
run() {
    scripts/legs-test.sh
    scripts/help-test.sh
}
