# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
# build: the Linux test build, build-test, that the other legs test: the
# tool, its unit tests and the drivers of the report tables (with both
# Windows builds where the windows leg runs too).
needs=()
packages=(cmake g++ make git libgtest-dev tzdata binutils)
run() {
    local windows=(-DQUORVANE_WINDOWS_EXE= -DQUORVANE_WINDOWS64_EXE=)
    # shellcheck disable=SC2154 # the legs of the run, set by scripts/test.sh
    if [[ " $quorvane_steps " == *" windows "* ]]; then
        windows=(-DQUORVANE_WINDOWS_EXE="$PWD/build-windows/quorvane.exe"
            -DQUORVANE_WINDOWS64_EXE="$PWD/build-windows64/quorvane.exe")
    fi
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        "${windows[@]}" >/dev/null
    cmake --build build-test -j "$(nproc)" >/dev/null
    echo "built build-test"
}
