# shellcheck shell=bash
# The Windows builds of scripts/windows.txt, and the Wine that runs them.
# Sourced by scripts/lib/legs.sh and the scripts that build or run them.

# shellcheck source=scripts/lib/tables.sh
. "$(dirname "${BASH_SOURCE[0]}")/tables.sh"

# Every Windows build of the table, in its order: the first is the reference.
# shellcheck disable=SC2034 # for the scripts that source this
mapfile -t windows_targets < <(table_keys windows)

# One field of a Windows build's row (target, triplet, processor).
windows_field() {
    table_field windows "$1" "$2"
}

# Debian's cross compiler package for each Windows build named.
windows_compilers() {
    local target triplet
    for target in "$@"; do
        triplet=$(windows_field "$target" triplet) || return 1
        triplet=${triplet%%-*}
        echo "g++-mingw-w64-${triplet//_/-}"
    done
}

# Wine as the tests run it, exported by the code that runs Wine: a prefix of
# the project's own, in build-wine (64-bit: it runs both builds), no Mono or
# Gecko installer, and no Wayland driver (Wine 10's writes a line to standard
# error where it finds no XDG_RUNTIME_DIR).
wine_environment() {
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv="
    WINEPREFIX=$(cd "$tables_dir/.." && pwd)/build-wine
    export WINEPREFIX
}
