#!/usr/bin/env bash
# Makes and checks what users install:
#   scripts/package-check.sh LINUX_BUILD WINDOWS_BUILD
# - cmake --install puts bin/quorvane and share/man/man1/quorvane.1 under a prefix;
# - the manual page passes groff -man -ww -z and renders at 80 columns without a warning;
# - the .deb's control fields and file list are right, its copyright file holds
#   the licence and its changelog the version; lintian (pedantic, info and
#   experimental tags) finds nothing that is not overridden, and
#   hardening-check passes the installed program; as root it is installed,
#   quorvane runs from PATH and its manual is found, and it is removed again;
# - the Windows zip holds quorvane.exe, README.md and LICENSE, and that
#   quorvane.exe runs;
# - the same commit built and packaged again, in other build folders and at
#   another moment, gives the same bytes, for the .deb and for the zip.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/packages.sh
need_packages groff-base man-db dpkg-dev file lintian devscripts
linux=$(realpath "${1:?usage: package-check.sh LINUX_BUILD WINDOWS_BUILD}")
windows=$(realpath "${2:?usage: package-check.sh LINUX_BUILD WINDOWS_BUILD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }
echo "sample" >"$work/sample.txt"

# The report's title, notice (LICENSE's) and word lines from a quorvane command.
check_runs() {
    local lines
    lines=$("$@" "$work/sample.txt" | tr -d '\r')
    [ "$(sed -n 1p <<<"$lines")" = "Quorvane Version 1.0" ] || fail "$*: banner: $lines"
    grep -qxF "$(sed -n 2p <<<"$lines")" LICENSE || fail "$*: the banner's notice is not LICENSE's"
    [ "$(sed -n 5p <<<"$lines")" = "Atributes:32" ] || fail "$*: report: $lines"
}

echo "== cmake --install"
cmake --install "$linux" --prefix "$work/prefix" >/dev/null
for f in bin/quorvane share/man/man1/quorvane.1; do
    [ -f "$work/prefix/$f" ] || fail "cmake --install did not put $f"
done
check_runs "$work/prefix/bin/quorvane"

echo "== manual page"
page="$work/prefix/share/man/man1/quorvane.1"
warnings=$(groff -man -ww -z "$page" 2>&1; groff -t -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
grep -q '^\.TH QUORVANE 1 .*"Quorvane 1.0"' "$page" || fail "manual page version"

echo "== .deb"
package() { (cd "$1" && cpack -G "$2" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G $2"; }; }
rm -f "$linux"/quorvane_*.deb
package "$linux" DEB
deb=$(ls "$linux"/quorvane_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[[ "$(field Depends)" == *"libc6 (>="* ]] || fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
files=$(dpkg-deb -c "$deb" | awk '$NF !~ /\/$/ {print $NF}' | sort | tr '\n' ' ')
expected="./usr/bin/quorvane ./usr/share/doc/quorvane/changelog.gz ./usr/share/doc/quorvane/copyright"
expected+=" ./usr/share/lintian/overrides/quorvane ./usr/share/man/man1/quorvane.1.gz "
[ "$files" = "$expected" ] || fail "files: $files"
dpkg-deb -x "$deb" "$work/deb"
for gz in usr/share/man/man1/quorvane.1.gz usr/share/doc/quorvane/changelog.gz; do
    gzip -t "$work/deb/$gz" || fail "$gz is not gzip"
    file "$work/deb/$gz" | grep -q 'max compression' || fail "$gz not compressed with -9"
done
echo "$(basename "$deb"): $(field Package) $(field Version), Depends: $(field Depends); $files"

# The licence text: LICENSE after its notice line, and the copyright file's
# indented text, with "." for an empty line.
licence_text() { awk 'body {print} /^Copyright \(c\)/ {body = 1; getline}' LICENSE; }
copyright="$work/deb/usr/share/doc/quorvane/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
notice=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $notice" "$copyright" || fail "copyright does not name: $notice"
diff <(licence_text) <(sed -n 's/^ //p' "$copyright" | sed 's/^\.$//') >/dev/null ||
    fail "the copyright file's licence is not LICENSE"
zcat "$work/deb/usr/share/doc/quorvane/changelog.gz" | head -1 |
    grep -q "^quorvane ($(field Version)) " || fail "the changelog's last entry is not $(field Version)"
findings=$(lintian --pedantic -I -E "$deb" 2>/dev/null) || fail "lintian failed: $findings"
[ -z "$findings" ] || fail "lintian: $findings"
echo "lintian --pedantic -I -E: clean"
hardening-check --nocfprotection "$work/deb/usr/bin/quorvane" || fail "hardening-check"

if [ "$(id -u)" -eq 0 ]; then
    dpkg -i "$deb" >/dev/null
    [ "$(command -v quorvane)" = /usr/bin/quorvane ] || fail "quorvane not on PATH"
    check_runs quorvane
    [ "$(man -w quorvane)" = /usr/share/man/man1/quorvane.1.gz ] || fail "man -w quorvane"
    dpkg -r quorvane >/dev/null
    [ ! -e /usr/bin/quorvane ] || fail "dpkg -r left /usr/bin/quorvane"
    echo "installed, ran from PATH, removed"
else
    echo "not root: the .deb was checked but not installed"
fi

echo "== Windows zip"
rm -f "$windows"/quorvane-*.zip
package "$windows" ZIP
zip=$(ls "$windows"/quorvane-*-win32.zip)
listed=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE README.md quorvane.exe " ] || fail "zip holds: $listed"
(cd "$work" && cmake -E tar xf "$zip")
cmp -s "$work/LICENSE" LICENSE || fail "the zip's LICENSE is not the project's"
scripts/check-imports.sh "$work/quorvane.exe"
scripts/check-resources.sh "$work/quorvane.exe"
check_runs wine "$work/quorvane.exe"
echo "$(basename "$zip"): $listed"

echo "== The same packages again, from other build folders at another moment"
sleep 2
cmake -S . -B "$work/linux-again" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/linux-again" -j "$(nproc)" >/dev/null
package "$work/linux-again" DEB
cmp "$deb" "$work/linux-again/$(basename "$deb")" || fail "the .deb differs when built again"
cmake -S . -B "$work/windows-again" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/windows-again" -j "$(nproc)" >/dev/null
package "$work/windows-again" ZIP
cmp "$zip" "$work/windows-again/$(basename "$zip")" || fail "the zip differs when built again"
echo "$(basename "$deb") and $(basename "$zip"): the same bytes"
