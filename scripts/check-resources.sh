#!/usr/bin/env bash
# Checks the resources of quorvane.exe: the application manifest asks for
# UTF-8 as the program's code page and names the processor the program is
# for (x86, the default, or amd64), and the version resource carries the
# version of project() in CMakeLists.txt and the banner's notice (LICENSE's).
#   scripts/check-resources.sh quorvane.exe [x86|amd64]
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/version.sh
need_commands wrestool=icoutils od=coreutils strings=binutils
[ $# -gt 0 ] || usage_error "no quorvane.exe named"
exe=$(realpath "$1")
processor=${2:-x86}
version=$(project_version)
notice=$(grep -m1 '^Copyright (c) ' LICENSE) || error "$exe: LICENSE holds no notice"
IFS=. read -r -a parts <<<"$version.0.0.0" # Windows versions have four numbers
major=${parts[0]} minor=${parts[1]} patch=${parts[2]} tweak=${parts[3]}

manifest=$(wrestool --raw -x -t 24 -n 1 "$exe") || error "$exe: no application manifest"
grep -q '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
    <<<"$manifest" || error "$exe: the manifest does not ask for the UTF-8 code page"
grep -q "<assemblyIdentity [^>]*version=\"$major.$minor.$patch.$tweak\"" <<<"$manifest" ||
    error "$exe: the manifest's assembly version is not $version"
grep -q "<assemblyIdentity [^>]*processorArchitecture=\"$processor\"" <<<"$manifest" ||
    error "$exe: the manifest does not name the processor $processor"

info=$(mktemp)
trap 'rm -f "$info"' EXIT
wrestool --raw -x -t 16 -n 1 "$exe" >"$info" || error "$exe: no version resource"
# VS_FIXEDFILEINFO: signature, structure version, file version (2 words), product version (2 words).
read -r signature _ fileMS fileLS productMS productLS < <(od -An -v -tx4 -w4 "$info" |
    awk '$1 == "feef04bd" {n = 6} n > 0 {printf "%s ", $1; n--} END {print ""}')
[ "${signature:-}" = feef04bd ] || error "$exe: the version resource has no fixed file information"
printf -v ms '%08x' $((major << 16 | minor))
printf -v ls '%08x' $((patch << 16 | tweak))
[ "$fileMS $fileLS" = "$ms $ls" ] || error "$exe: file version $fileMS $fileLS, not $version"
[ "$productMS $productLS" = "$ms $ls" ] || error "$exe: product version $productMS $productLS, not $version"
# The strings: each name followed by its value.
value() { strings -n 2 -e l "$info" | awk -v key="$1" 'found {print; exit} $0 == key {found = 1}'; }
[ "$(value FileVersion)" = "$version" ] || error "$exe: FileVersion: $(value FileVersion)"
[ "$(value ProductVersion)" = "$version" ] || error "$exe: ProductVersion: $(value ProductVersion)"
[ "$(value ProductName)" = Quorvane ] || error "$exe: ProductName: $(value ProductName)"
[ "$(value OriginalFilename)" = quorvane.exe ] || error "$exe: OriginalFilename: $(value OriginalFilename)"
[ "$(value LegalCopyright)" = "$notice" ] || error "$exe: LegalCopyright: $(value LegalCopyright)"
[ -n "$(value FileDescription)" ] || error "$exe: no FileDescription"
echo "$exe: UTF-8 code page manifest for $processor; version $version, \"$(value FileDescription)\", $notice"
