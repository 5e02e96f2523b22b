# shellcheck shell=bash disable=SC2034 # its lists are read by scripts/test.sh
description="the Windows builds, and the report table under Wine against each"
needs=(build)
# shellcheck disable=SC2207
packages=(cmake make binutils icoutils arch-test $(wine_packages)
    $(windows_compilers "${windows_targets[@]}"))
run() {
    local target processor
    for target in "${windows_targets[@]}"; do
        processor=$(windows_field "$target" processor)
        cmake --no-warn-unused-cli -S . -B "build-$target" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake \
            -DQUORVANE_WINDOWS="$target" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "build-$target" -j "$(nproc)" >/dev/null
        scripts/check-imports.sh "build-$target/quorvane.exe" "$target"
        scripts/check-resources.sh "build-$target/quorvane.exe" "$processor"
    done
    # A prefix that runs every build, and one Wine server for every run of
    # the tables instead of one each.
    local prefix loader
    wine_environment
    prefix=$(wine_prefix_architecture)
    loader=$(wine_loader)
    [ -d "$WINEPREFIX" ] ||
        { WINEARCH=$prefix "$loader" wineboot --init >/dev/null 2>&1; wineserver --wait; }
    grep -qx "#arch=$prefix" "$WINEPREFIX/system.reg" ||
        { echo "$WINEPREFIX is not a $prefix Wine prefix (remove it to make it again)" >&2; return 1; }
    wineserver --kill 2>/dev/null || true # a leftover server of this prefix
    wineserver --persistent </dev/null >/dev/null 2>&1
    trap 'wineserver --kill 2>/dev/null || true' EXIT
    # The report table against each build that runs here, and against the
    # Linux build's lines; each after the first also byte for byte against
    # the first. A build this machine cannot run is built and checked, and
    # its table named as not run, with the reason.
    local reference=() ran=0
    for target in "${windows_targets[@]}"; do
        if ! wine_runs "$target"; then
            part_not_run "the report table, build-$target/quorvane.exe under Wine: this" \
                "machine's kernel runs no i386 programs (arch-test -n i386), and Wine's" \
                "32-bit loader is one"
            continue
        fi
        echo "== the report table, build-$target/quorvane.exe under Wine"
        build-test/tests/report_test --tool "build-$target/quorvane.exe" --wine \
            --wine-loader "$loader" --linux-tool build-test/quorvane "${reference[@]}" \
            --gtest_brief=1
        [ "$target" != "${windows_targets[0]}" ] ||
            reference=(--reference-tool "build-${windows_targets[0]}/quorvane.exe")
        ran=$((ran + 1))
    done
    [ "$ran" -gt 0 ] || skip_all "no Windows build runs under Wine here"
}
