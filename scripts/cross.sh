# The release architectures of Debian 12 and 13 but this machine's, as the
# cross builds know them, a way to run one job per item at once and report
# them, and what a static executable for one must be. Sourced by the scripts
# that build for them (cmake/linux-cross.cmake keeps the same table for
# CMake).

cross_architectures=(i386 armel armhf arm64 s390x ppc64el mipsel mips64el riscv64)

# The GNU triplet of a Debian architecture and the qemu-user program that
# runs it, on one line; fails for an architecture that is not a cross target.
cross_target() {
    case "$1" in
    i386) echo "i686-linux-gnu qemu-i386" ;;
    armel) echo "arm-linux-gnueabi qemu-arm" ;;
    armhf) echo "arm-linux-gnueabihf qemu-arm" ;;
    arm64) echo "aarch64-linux-gnu qemu-aarch64" ;;
    s390x) echo "s390x-linux-gnu qemu-s390x" ;;
    ppc64el) echo "powerpc64le-linux-gnu qemu-ppc64le" ;;
    mipsel) echo "mipsel-linux-gnu qemu-mipsel" ;;
    mips64el) echo "mips64el-linux-gnuabi64 qemu-mips64el" ;;
    riscv64) echo "riscv64-linux-gnu qemu-riscv64" ;;
    *) return 1 ;;
    esac
}

# Debian's cross compiler package for each architecture named.
cross_compilers() {
    local arch target
    for arch in "$@"; do
        target=$(cross_target "$arch") || return 1
        echo "g++-${target%% *}"
    done
}

# Runs `JOB ITEM` for every ITEM at once, each one's output into
# LOGDIR/ITEM.log, and waits for them all; `parallel_failed` then names the
# items whose job failed.
in_parallel() {
    local logs=$1 job=$2 item i
    shift 2
    local pids=()
    for item in "$@"; do
        "$job" "$item" >"$logs/$item.log" 2>&1 &
        pids+=($!)
    done
    parallel_failed=()
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || parallel_failed+=("${*:i+1:1}")
    done
}

# After in_parallel: each item's result and its output, indented, then one
# line `NAME: N WHAT in S s` with the failed ones; fails if any did.
#   report_parallel LOGDIR NAME WHAT START_SECONDS ITEM...
report_parallel() {
    local logs=$1 name=$2 what=$3 start=$4 item status
    shift 4
    for item in "$@"; do
        [[ " ${parallel_failed[*]} " == *" $item "* ]] && status=FAILED || status=passed
        echo "-- $item: $status"
        sed 's/^/   /' "$logs/$item.log"
    done
    echo "$name: $# $what in $((SECONDS - start)) s${parallel_failed[*]:+; failed: ${parallel_failed[*]}}"
    [ ${#parallel_failed[@]} -eq 0 ]
}

# Where a static executable of the architecture can be position-independent:
# its C library (Debian 12's, as the packages are built) has rcrt1.o.
static_pie_architecture() {
    case "$1" in amd64 | arm64 | i386) return 0 ;; esac
    return 1
}

# What is wrong with PROGRAM as a static executable for ARCH (a program
# interpreter, a shared library it needs, no position independence where
# it can have it), on one line; nothing where it is right.
static_executable_fault() {
    local arch=$1 headers
    headers=$(readelf -lhd "$2")
    if grep -q INTERP <<<"$headers"; then
        echo "a program interpreter"
    elif grep -q '(NEEDED)' <<<"$headers"; then
        echo "needs a shared library"
    elif static_pie_architecture "$arch" && ! grep -q 'Type:.*DYN' <<<"$headers"; then
        echo "not position-independent"
    fi
}
