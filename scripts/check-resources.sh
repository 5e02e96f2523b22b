#!/usr/bin/env bash
# Checks the resources of quorvane.exe: the application manifest asks for
# UTF-8 as the program's code page and names the processor the program is
# for (x86, the default, or amd64), and the version resource carries the
# version of project() in CMakeLists.txt and the banner's notice (LICENSE's).
#   scripts/check-resources.sh quorvane.exe [x86|amd64]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib/apt.sh
. scripts/lib/version.sh
need_commands wrestool=icoutils od=coreutils strings=binutils
exe=$(realpath "${1:?usage: check-resources.sh quorvane.exe [x86|amd64]}")
processor=${2:-x86}
fail() { echo "$exe: $*" >&2; exit 1; }
version=$(project_version)
notice=$(grep -m1 '^Copyright (c) ' LICENSE) || fail "LICENSE holds no notice"
IFS=. read -r -a parts <<<"$version.0.0.0" # Windows versions have four numbers
major=${parts[0]} minor=${parts[1]} patch=${parts[2]} tweak=${parts[3]}

manifest=$(wrestool --raw -x -t 24 -n 1 "$exe") || fail "no application manifest"
grep -q '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
    <<<"$manifest" || fail "the manifest does not ask for the UTF-8 code page"
grep -q "<assemblyIdentity [^>]*version=\"$major.$minor.$patch.$tweak\"" <<<"$manifest" ||
    fail "the manifest's assembly version is not $version"
grep -q "<assemblyIdentity [^>]*processorArchitecture=\"$processor\"" <<<"$manifest" ||
    fail "the manifest does not name the processor $processor"

info=$(mktemp)
trap 'rm -f "$info"' EXIT
wrestool --raw -x -t 16 -n 1 "$exe" >"$info" || fail "no version resource"
# VS_FIXEDFILEINFO: signature, structure version, file version (2 words), product version (2 words).
read -r signature _ fileMS fileLS productMS productLS < <(od -An -v -tx4 -w4 "$info" |
    awk '$1 == "feef04bd" {n = 6} n > 0 {printf "%s ", $1; n--} END {print ""}')
[ "${signature:-}" = feef04bd ] || fail "the version resource has no fixed file information"
printf -v ms '%08x' $((major << 16 | minor))
printf -v ls '%08x' $((patch << 16 | tweak))
[ "$fileMS $fileLS" = "$ms $ls" ] || fail "file version $fileMS $fileLS, not $version"
[ "$productMS $productLS" = "$ms $ls" ] || fail "product version $productMS $productLS, not $version"
# The strings: each name followed by its value.
value() { strings -n 2 -e l "$info" | awk -v key="$1" 'found {print; exit} $0 == key {found = 1}'; }
[ "$(value FileVersion)" = "$version" ] || fail "FileVersion: $(value FileVersion)"
[ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion: $(value ProductVersion)"
[ "$(value ProductName)" = Quorvane ] || fail "ProductName: $(value ProductName)"
[ "$(value OriginalFilename)" = quorvane.exe ] || fail "OriginalFilename: $(value OriginalFilename)"
[ "$(value LegalCopyright)" = "$notice" ] || fail "LegalCopyright: $(value LegalCopyright)"
[ -n "$(value FileDescription)" ] || fail "no FileDescription"
echo "$exe: UTF-8 code page manifest for $processor; version $version, \"$(value FileDescription)\", $notice"
