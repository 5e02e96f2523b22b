# shellcheck shell=bash
# Debian's releases that the project builds and tests on, and what differs
# between them, in one table (the architectures are in
# scripts/architectures.txt, each with the oldest release that has it).
# Sourced by scripts/lib/apt.sh. A new release is a line here.

# Oldest first.
debian_releases=(bookworm trixie)

# One field of a release's line:
#   number         Debian's number for it
#   kernel_series  the series of its kernel that the virtual machine boots
#   kernel         what ends that kernel's version (SERIES.N+THIS-amd64)
#   kernel_gcc     the compiler its kernel was built with, which builds its modules
#   kbuild_libs    the libraries the kernel's build tools (objtool, sign-file) run on
#   zfs_suites     the suites whose contrib holds its OpenZFS
release_field() {
    local line
    case "$1" in
    bookworm) line="12|6.12|deb12|gcc-12|libelf1 libssl3|bookworm-backports" ;;
    trixie) line="13|6.12|deb13|gcc-14|libelf1t64 libssl3t64|trixie trixie-updates trixie-security" ;;
    *) return 1 ;;
    esac
    local number kernel_series kernel kernel_gcc kbuild_libs zfs_suites
    IFS='|' read -r number kernel_series kernel kernel_gcc kbuild_libs zfs_suites <<<"$line"
    case "$2" in
    number) echo "$number" ;;
    kernel_series) echo "$kernel_series" ;;
    kernel) echo "$kernel" ;;
    kernel_gcc) echo "$kernel_gcc" ;;
    kbuild_libs) echo "$kbuild_libs" ;;
    zfs_suites) echo "$zfs_suites" ;;
    *) return 1 ;;
    esac
}

# The machine's own release, by /etc/os-release; one the table does not know
# (testing, unstable) is taken as the newest it does, with a line that says
# so, once: the scripts a script starts inherit the answer.
machine_codename() {
    (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
}
if [ -z "${quorvane_host_release:-}" ]; then
    quorvane_host_release=$(machine_codename)
    if ! release_field "$quorvane_host_release" number >/dev/null; then
        echo "Debian '${quorvane_host_release:-unknown}' is not one of ${debian_releases[*]}:" \
            "treated as ${debian_releases[-1]}, the newest" >&2
        quorvane_host_release=${debian_releases[-1]}
    fi
    export quorvane_host_release
fi
host_release() {
    echo "$quorvane_host_release"
}

# What builds the release's kernel modules (the ZFS module): the compiler its
# kernel was built with, and what the kernel's build tools run on.
module_build_packages() {
    # shellcheck disable=SC2046
    echo "$(release_field "$1" kernel_gcc)" make pahole zlib1g $(release_field "$1" kbuild_libs)
}
