#!/usr/bin/env bash
# Builds both targets and runs every test, in legs:
#   windows    the Windows builds (quorvane.exe, 32-bit x86 and 64-bit x86-64),
#              their imports and resources
#   linux      the Linux build: unit tests, and the report table against the
#              binary and against both quorvane.exe under Wine
#   sanitize   the Linux build again with AddressSanitizer and UBSan
#   fuzz       the user.DOSATTRIB parser under libFuzzer, for 30 seconds
#   media      the report on FAT, exFAT, ntfs3, a Windows share and ZFS, on
#              Debian's 6.12 kernel in a virtual machine
#   arch       cross builds for Debian's other release architectures, their unit
#              tests and report table under qemu-user, their reports against this
#              machine's byte for byte
#   static     the static executables of the tarballs, for every architecture:
#              this machine's in an empty root, the others under qemu-user
#              without a C library, printing this machine's reports
#   packages   every .deb and both Windows zips, their checks, reproducibility
#   lint       clang-format and clang-tidy over src/
#   benchmark  instructions per report against coreutils stat, dynamic and static
#
#   scripts/test.sh [LEG...]     the named legs (default: all of them)
#
# Every leg runs as soon as what it needs is built, in parallel with the
# others. A line says when each starts and ends (passed, FAILED or skipped,
# with its time); its whole output goes to build-logs/LEG.log, and a failing
# leg's output is shown when it fails. A table of the legs closes the run,
# which fails if any leg fails. Packages the legs need are installed first,
# and what they fetch (kernel, OpenZFS, other architectures' C libraries) is
# fetched into the cache (scripts/packages.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/packages.sh
. scripts/cross.sh
all=(windows linux sanitize fuzz media arch static packages lint benchmark)
[ $# -gt 0 ] || set -- "${all[@]}"
declare -A wanted=()
for leg in "$@"; do
    [[ " ${all[*]} " == *" $leg "* ]] ||
        { echo "test.sh: no leg '$leg'; the legs: ${all[*]}" >&2; exit 2; }
    wanted[$leg]=1
done
want() { [ -n "${wanted[$1]:-}" ]; }
# The benchmark measures the static leg's executable too.
! want benchmark || wanted[static]=1
jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
export QUORVANE_SKIP_STATUS=77 # a leg that cannot run here ends so, with its reason

# What the chosen legs need, all at once (the package manager runs one at a
# time); as another user than root, one message names all of it.
packages=(cmake g++ make git libgtest-dev tzdata binutils)
if want windows || want linux || want packages; then
    packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 icoutils)
fi
want linux && packages+=(ntfs-3g bindfs strace)
want sanitize && packages+=(ntfs-3g bindfs strace)
want fuzz && packages+=(clang libclang-rt-dev)
vm_packages=(qemu-system-x86 busybox-static kmod cpio xz-utils)
# shellcheck disable=SC2207
want media && packages+=(dosfstools exfatprogs mtools ntfs-3g samba smbclient cifs-utils iproute2
    $(module_build_packages "$(host_release)"))
if want arch || want static || want packages; then
    mapfile -t compilers < <(cross_compilers "${cross_architectures[@]}")
    packages+=("${compilers[@]}")
fi
want static && packages+=(qemu-user file ntfs-3g bindfs strace)
want arch && packages+=(qemu-user strace ntfs-3g bindfs file)
want packages && packages+=(dpkg-dev file lintian devscripts groff-base man-db wine)
want lint && packages+=(clang-format clang-tidy)
want benchmark && packages+=(valgrind coreutils)
if [ "$(id -u)" -ne 0 ] && want media; then
    need_packages "${packages[@]}" "${vm_packages[@]}"
fi
need_packages "${packages[@]}"
# The virtual machine's own: where they cannot be installed, the leg is
# skipped with the reason.
want media && { (need_packages "${vm_packages[@]}") || true; }
# Fetched one after the other (one package list in the cache), before the
# legs start: the virtual machine's kernel and OpenZFS, the other
# architectures' libc6.
want media && { scripts/vm-test.sh --fetch || true; }
want packages && scripts/make-packages.sh --fetch

# No Mono or Gecko installer, and no Wayland driver (Wine 10's writes a line
# to standard error where it finds no XDG_RUNTIME_DIR).
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv="
export WINEPREFIX="$PWD/build-windows/wineprefix"

# ---------------------------------------------------------------------------
# The steps: the legs, and the two builds that several legs share.

# Both Windows builds: 32-bit x86 (the reference) and 64-bit x86-64.
step_windows() {
    local toolchain processor dir
    for toolchain in mingw-i686:x86:build-windows mingw-x86_64:amd64:build-windows64; do
        IFS=: read -r toolchain processor dir <<<"$toolchain"
        cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$dir" -j "$jobs" >/dev/null
        scripts/check-imports.sh "$dir/quorvane.exe" "$processor"
        scripts/check-resources.sh "$dir/quorvane.exe" "$processor"
    done
    # A 64-bit prefix (wine64 is there), which runs both; each build started
    # once, so that the tests find both sides of the prefix ready.
    [ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver --wait; }
    grep -qx '#arch=win64' "$WINEPREFIX/system.reg" ||
        { echo "$WINEPREFIX is not a 64-bit Wine prefix" >&2; return 1; }
    for dir in build-windows build-windows64; do
        wine "$dir/quorvane.exe" | tr -d '\r' | grep -qx 'file not specified' ||
            { echo "$dir/quorvane.exe does not run under Wine" >&2; return 1; }
    done
    wineserver --wait
}
step_build() {
    local windows=() exe
    if want linux; then
        for exe in QUORVANE_WINDOWS_EXE=build-windows QUORVANE_WINDOWS64_EXE=build-windows64; do
            windows+=("-D${exe%%=*}=$PWD/${exe#*=}/quorvane.exe")
        done
    else
        windows=(-DQUORVANE_WINDOWS_EXE= -DQUORVANE_WINDOWS64_EXE=)
    fi
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        "${windows[@]}" >/dev/null
    cmake --build build-test -j "$jobs" >/dev/null
    echo "built build-test"
}
step_linux() {
    ctest --test-dir build-test -j "$jobs" --output-on-failure
}
step_sanitize() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON >/dev/null
    cmake --build build-sanitize -j "$jobs" >/dev/null
    ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
}
step_fuzz() { scripts/fuzz.sh 30; }
step_media() { scripts/vm-test.sh build-test; }
step_arch() { scripts/arch-test.sh build-test; }
step_static() { scripts/static-test.sh build-test; }
step_packages() { scripts/package-check.sh build-test; }
step_lint() { scripts/lint.sh build-test; }
step_benchmark() {
    scripts/benchmark.sh build-test/quorvane "build-static/$(dpkg --print-architecture)/quorvane"
}

# What each step needs done first. The builds are steps of their own, run
# when a chosen leg needs them.
declare -A needs=(
    [windows]="" [build]="" [sanitize]="" [fuzz]=""
    [linux]="windows build" [packages]="windows build"
    [media]="build" [arch]="build" [static]="build" [lint]="build" [benchmark]="build static"
)
steps=()
want windows || want linux || want packages && steps+=(windows)
want linux || want media || want arch || want static || want packages || want lint ||
    want benchmark && steps+=(build)
for leg in "${all[@]}"; do
    want "$leg" && [ "$leg" != windows ] && steps+=("$leg")
done

# ---------------------------------------------------------------------------
# Running them: each in the background into its log, started when what it
# needs has passed.

declare -A state=() started=() took=() pid_of=()
clock() { date +%H:%M:%S; }
start_step() {
    local step=$1
    echo "[$(clock)] $step: started"
    started[$step]=$SECONDS
    ("step_$step") >"$logs/$step.log" 2>&1 &
    pid_of[$!]=$step
    state[$step]=running
}
end_step() {
    local step=$1 status=$2 result reason=
    took[$step]=$((SECONDS - ${started[$step]}))
    case "$status" in
    0) result=passed ;;
    77) result=skipped
        reason=$(sed -n 's/^.*: skipped: /: /p' "$logs/$step.log" | tail -1) ;;
    *) result=FAILED ;;
    esac
    state[$step]=$result
    echo "[$(clock)] $step: $result (${took[$step]} s)$reason"
    if [ "$result" = FAILED ]; then
        echo "---- $logs/$step.log"
        cat "$logs/$step.log"
        echo "---- end of $logs/$step.log"
    fi
}
trap 'wineserver --kill 2>/dev/null || true' EXIT
run_start=$SECONDS
while :; do
    for step in "${steps[@]}"; do
        [ -z "${state[$step]:-}" ] || continue
        ready=1
        for need in ${needs[$step]}; do
            case "${state[$need]:-}" in
            passed) ;;
            "" | running) ready= ;;
            *) ready=
                state[$step]="not run"
                took[$step]=0
                echo "[$(clock)] $step: not run ($need: ${state[$need]})" ;;
            esac
        done
        [ -z "$ready" ] || start_step "$step"
    done
    [ ${#pid_of[@]} -gt 0 ] || break
    status=0
    wait -n -p done_pid "${!pid_of[@]}" || status=$?
    step=${pid_of[$done_pid]}
    unset "pid_of[$done_pid]"
    end_step "$step" "$status"
    if [ "$step" = windows ] && [ "${state[windows]}" = passed ]; then
        # One Wine server for every run of the legs that follow, instead of one each.
        wineserver --kill 2>/dev/null || true # a leftover server of this prefix
        wineserver --persistent
    fi
done

echo
printf '%-10s %-8s %6s\n' step result time
failed=()
for step in "${steps[@]}"; do
    printf '%-10s %-8s %4s s\n' "$step" "${state[$step]}" "${took[$step]}"
    case "${state[$step]}" in passed | skipped) ;; *) failed+=("$step") ;; esac
done
printf '%-10s %-8s %4s s\n' all "" "$((SECONDS - run_start))"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "test.sh: passed: $*"
