# shellcheck shell=bash
# Debian's releases that the project builds and tests on: the table
# scripts/releases.txt. Sourced by scripts/lib/apt.sh.

# shellcheck source=scripts/lib/tables.sh
. "$(dirname "${BASH_SOURCE[0]}")/tables.sh"

# Oldest first.
mapfile -t debian_releases < <(table_keys releases)

# One field of a release's row (a column of the table's header row), its
# values separated by blanks; fails for a release that is not in the table.
release_field() {
    local value
    value=$(table_field releases "$1" "$2") || return 1
    echo "${value//,/ }"
}

# The architectures the release has, as its Release file says: that of the
# cache's private lists (scripts/lib/apt.sh), or of the machine's own where
# it is the machine's release; fails where neither is at hand.
release_architectures() {
    local file
    for file in "${quorvane_cache:-}/apt/$1/lists/"*"_dists_$1_InRelease" \
        /var/lib/apt/lists/*"_dists_$1_InRelease"; do
        [ -f "$file" ] || continue
        sed -n 's/^Architectures: //p' "$file"
        return 0
    done
    return 1
}

# The machine's own release, by /etc/os-release; one the table does not know
# (testing, unstable) is taken as the newest it does, with a line that says
# so, once where it is first asked in the shell that settles it (not in a
# $(...)): the scripts it starts inherit the answer.
machine_codename() {
    (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
}
host_release() {
    if [ -z "${quorvane_host_release:-}" ]; then
        quorvane_host_release=$(machine_codename)
        if ! release_field "$quorvane_host_release" number >/dev/null; then
            echo "Debian '${quorvane_host_release:-unknown}' is not one of ${debian_releases[*]}:" \
                "treated as ${debian_releases[-1]}, the newest" >&2
            quorvane_host_release=${debian_releases[-1]}
        fi
        export quorvane_host_release
    fi
    echo "$quorvane_host_release"
}

# What builds the release's kernel modules (the ZFS module): the compiler its
# kernel was built with, and what the kernel's build tools run on.
module_build_packages() {
    # shellcheck disable=SC2046
    echo "$(release_field "$1" kernel_gcc)" make pahole zlib1g $(release_field "$1" kbuild_libs)
}
