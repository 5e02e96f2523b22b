# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# benchmark: instructions per report against coreutils stat, of the dynamic
# build and of the static leg's executable (scripts/benchmark.sh).
needs=(build static)
packages=(valgrind coreutils)
run() {
    scripts/benchmark.sh build-test/quorvane "build-static/$(dpkg --print-architecture)/quorvane"
}
