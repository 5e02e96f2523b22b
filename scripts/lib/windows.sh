# shellcheck shell=bash
# The Windows builds of scripts/windows.txt, and the Wine that runs them.
# Sourced by scripts/lib/legs.sh and the scripts that build or run them.

# shellcheck source=scripts/lib/tables.sh
. "$(dirname "${BASH_SOURCE[0]}")/tables.sh"

# Every Windows build of the table, in its order: the first is the reference.
# shellcheck disable=SC2034 # for the scripts that source this
mapfile -t windows_targets < <(table_keys windows)

# One field of a Windows build's row (a column of the table's header row);
# fails for a build that is not in the table.
windows_field() {
    table_field windows "$1" "$2"
}

# Whether TARGET is a Windows build of the table.
is_windows_target() {
    [[ " ${windows_targets[*]} " == *" $1 "* ]]
}

# Debian's cross compiler package for each Windows build named.
windows_compilers() {
    local target
    for target in "$@"; do
        windows_field "$target" compiler || return 1
    done
}

# The Wine that runs every Windows build: wine, each build's own package,
# one a line.
wine_packages() {
    local target
    echo wine
    for target in "${windows_targets[@]}"; do
        windows_field "$target" wine
    done
}

# What is wrong with the table of Windows builds, a line each, beyond its
# format (scripts/lib/tables.sh): a pe that is neither PE32 nor PE32+.
windows_problems() {
    local target pe
    for target in "${windows_targets[@]}"; do
        pe=$(windows_field "$target" pe)
        [[ "$pe" =~ ^PE32\+?$ ]] || echo "scripts/windows.txt: $target: pe is $pe, not PE32 or PE32+"
    done
}

# The Wine prefix architecture (WINEARCH) that runs every build: win64 where
# one is a PE32+ program (a 64-bit prefix runs PE32 programs too), else win32.
wine_prefix_architecture() {
    local target
    for target in "${windows_targets[@]}"; do
        [ "$(windows_field "$target" pe)" != PE32+ ] || { echo win64; return; }
    done
    echo win32
}

# Whether this machine runs TARGET under Wine: a PE32 program needs Wine's
# 32-bit loader, an i386 program, which an amd64 kernel built or booted
# without IA-32 emulation does not run (arch-test, Debian's package, tries
# one); a PE32+ program needs the 64-bit one.
wine_runs() {
    [ "$(windows_field "$1" pe)" = PE32+ ] || arch-test -n i386 >/dev/null 2>&1
}

# The command that runs the Windows programs here: Debian's `wine`, which
# takes its 32-bit loader wherever wine32 is installed, or, where that
# cannot run (wine_runs), the 64-bit loader itself.
wine_loader() {
    if arch-test -n i386 >/dev/null 2>&1; then
        echo wine
    else
        echo /usr/lib/wine/wine64
    fi
}

# Wine as the tests run it, exported by the code that runs Wine: a prefix of
# the project's own, in build-wine (of wine_prefix_architecture's: it runs
# every build), no Mono or Gecko installer, and no Wayland driver (Wine 10's
# writes a line to standard error where it finds no XDG_RUNTIME_DIR).
wine_environment() {
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv="
    WINEPREFIX=$(cd "$tables_dir/.." && pwd)/build-wine
    export WINEPREFIX
}
