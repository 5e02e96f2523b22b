# The release architectures of Debian 12 and 13 but this machine's, as the
# cross builds know them, and a way to run one job per item at once. Sourced
# by the scripts that build for them (cmake/linux-cross.cmake keeps the same
# table for CMake).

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
