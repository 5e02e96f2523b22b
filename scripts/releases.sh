# Debian's releases that the project builds and tests on, and what differs
# between them, in one table, as scripts/cross.sh keeps the architectures.
# Sourced by scripts/packages.sh.

# Oldest first.
debian_releases=(bookworm trixie)

# One field of a release's line:
#   number         Debian's number for it
#   architectures  its release architectures (i386 stays in 13 for multiarch
#                  only, as Wine's 32-bit side needs it)
#   kernel         what ends its 6.12 kernel's version (6.12.N+THIS-amd64)
#   kernel_gcc     the compiler its kernel was built with, which builds its modules
#   kbuild_libs    the libraries the kernel's build tools (objtool, sign-file) run on
#   zfs_suites     the suites whose contrib holds its OpenZFS
release_field() {
    local line
    case "$1" in
    bookworm) line="12|amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x|deb12|gcc-12|libelf1 libssl3|bookworm-backports" ;;
    trixie) line="13|amd64 arm64 armel armhf ppc64el riscv64 s390x|deb13|gcc-14|libelf1t64 libssl3t64|trixie trixie-updates trixie-security" ;;
    *) return 1 ;;
    esac
    local number architectures kernel kernel_gcc kbuild_libs zfs_suites
    IFS='|' read -r number architectures kernel kernel_gcc kbuild_libs zfs_suites <<<"$line"
    case "$2" in
    number) echo "$number" ;;
    architectures) echo "$architectures" ;;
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

# The oldest release that has the architecture: the C library whose symbols
# name a package's dependency, so that one package installs on every release
# that has its architecture.
oldest_release_of() {
    local release
    for release in "${debian_releases[@]}"; do
        [[ " $(release_field "$release" architectures) " == *" $1 "* ]] && { echo "$release"; return 0; }
    done
    return 1
}
