# shellcheck shell=bash
# The architectures of scripts/architectures.txt, and what a static
# executable for one must be. Sourced by the scripts that build for them.

# shellcheck source=scripts/lib/tables.sh
. "$(dirname "${BASH_SOURCE[0]}")/tables.sh"

# Every architecture of the table, in its order.
# shellcheck disable=SC2034 # for the scripts that source this
mapfile -t all_architectures < <(table_keys architectures)
# Those but this machine's: the cross builds.
# shellcheck disable=SC2034 # for the scripts that source this
mapfile -t cross_architectures < <(grep -vx "$(dpkg --print-architecture)" \
    <(printf '%s\n' "${all_architectures[@]}"))

# One field of an architecture's row (a column of the table's header row);
# fails for an architecture that is not in the table.
architecture_field() {
    table_field architectures "$1" "$2"
}

# What is wrong with the table of architectures, a line each, beyond its
# format (scripts/lib/tables.sh): an oldest release that is no release of
# scripts/releases.txt, that has no such architecture, or that is not the
# oldest to have it, as the releases' Release files say where they are at
# hand (release_architectures); a native_on that is no architecture.
architecture_problems() {
    table_reference_problems architectures oldest releases
    table_reference_problems architectures native_on architectures
    local arch oldest release has releases
    releases=" $(table_keys releases | paste -sd ' ') "
    for arch in "${all_architectures[@]}"; do
        oldest=$(architecture_field "$arch" oldest)
        # (one that is no release is named above)
        [[ "$releases" == *" $oldest "* ]] || continue
        # The releases oldest first, up to the first that has it or its oldest.
        for release in $releases; do
            if has=$(release_architectures "$release"); then
                if [ "$release" = "$oldest" ] && [[ " $has " != *" $arch "* ]]; then
                    echo "scripts/architectures.txt: $arch: its oldest release, $oldest, has no $arch" \
                        "(Debian $oldest's architectures: $has)"
                elif [ "$release" != "$oldest" ] && [[ " $has " == *" $arch "* ]]; then
                    echo "scripts/architectures.txt: $arch: its oldest release is $release, not $oldest"
                    break
                fi
            fi
            [ "$release" != "$oldest" ] || break
        done
    done
}

# The architectures whose programs the kernel of the architecture given runs
# as their own, under linux32 (the table's native_on), one a line.
native_on() {
    local arch
    for arch in "${all_architectures[@]}"; do
        [ "$(architecture_field "$arch" native_on)" != "$1" ] || echo "$arch"
    done
}

# Whether the architecture has the quirk named (the table's last column).
architecture_has() {
    [[ ",$(architecture_field "$1" quirks)," == *",$2,"* ]]
}

# The GNU triplet of an architecture, then the qemu-user command that runs
# its programs here (the program and its -cpu, words on one line).
cross_target() {
    local triplet qemu cpu
    triplet=$(architecture_field "$1" triplet) && qemu=$(architecture_field "$1" qemu) &&
        cpu=$(architecture_field "$1" qemu_cpu) || return 1
    [ "$cpu" = - ] || qemu+=" -cpu $cpu"
    echo "$triplet $qemu"
}

# Debian's cross compiler package for each architecture named.
cross_compilers() {
    local arch
    for arch in "$@"; do
        architecture_field "$arch" compiler || return 1
    done
}

# The oldest release that has the architecture: the C library whose symbols
# name a package's dependency, so that one package installs on every release
# that has its architecture.
oldest_release_of() {
    architecture_field "$1" oldest
}

# devscripts' hardening-check, a Perl script that reads a program with
# binutils: unpacked into the cache (scripts/lib/apt.sh), as installing
# devscripts brings some 190 packages for it (Python, gnupg and its agents'
# services among them).
hardening_check() {
    local devscripts
    devscripts=$(unpacked_package devscripts) || return 1
    perl "$devscripts/usr/bin/hardening-check" "$@"
}

# hardening-check's options for a program of the architecture, one a line.
# Control-flow protection (x86's) cannot show: the C library's start files
# carry no marking, so the linker drops it from every program. Debian 13's
# hardening-check also checks branch protection, arm64's BTI and PAC, on
# every architecture (Debian 12's knows no such check): it is asked only
# where the table says so.
hardening_options() {
    echo --nocfprotection
    if [[ "$(hardening_check --help 2>&1)" == *--nobranchprotection* ]] &&
        ! architecture_has "$1" branch-protection; then
        echo --nobranchprotection
    fi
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
    elif [ "$(architecture_field "$arch" static-pie)" = yes ] && ! grep -q 'Type:.*DYN' <<<"$headers"; then
        echo "not position-independent"
    fi
}
