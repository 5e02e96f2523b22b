#!/usr/bin/env bash
# Makes the packages (VERSION: project() in CMakeLists.txt):
#   quorvane-VERSION.tar.gz the release's source tarball: what git tracks,
#                           under quorvane-VERSION/;
#   quorvane_VERSION_ARCH.deb
#                           for this machine's architecture and for the other
#                           architectures of scripts/architectures.txt
#                           (cross-compiled);
#   quorvane-VERSION-linux-ARCH.tar.gz
#                           a static executable for any Linux, for the same
#                           architectures (ARCH as Debian names them), with
#                           its manual page, the README, the licence and the C
#                           library's version and terms; beside them, the C
#                           library's source: where the archive does not
#                           serve all of it, each run names what is missing
#                           and fails, unless --allow-missing-glibc-source
#                           (for packages that are checked, not published);
#   quorvane-VERSION-TARGET.zip
#                           each Windows build of scripts/windows.txt, with
#                           the README and the licence.
#
#   scripts/make-packages.sh [--out DIR] [--builds DIR] [--allow-missing-glibc-source] [TARGET...]
#   scripts/make-packages.sh --fetch [TARGET...]
#   scripts/make-packages.sh --list
#
# TARGET: source, native (this machine's architecture), another architecture
# of scripts/architectures.txt, static-ARCH (the tarball of one of these, or
# of this machine's), or a Windows build of scripts/windows.txt; all of them
# by default. --list prints each target and the package it makes.
# The packages go to DIR (default: dist), each target's build to its own
# folder under --builds (default: build-packages). As root it installs what
# it lacks of what it runs (cmake, make, dpkg-dev and file, which CPack's
# .deb generator runs, and each target's compiler); as another user it names
# them and stops (scripts/lib/apt.sh). It fetches each architecture's C
# library package into the cache, not installed, whose symbols name the
# dependency: that of the oldest release with the architecture (its row's
# oldest), so that one .deb installs on every release that has it.
# Packages made from the same sources are the same bytes, with or without
# git, each dated by the release's date in NEWS, whatever SOURCE_DATE_EPOCH
# the environment holds (scripts/lib/version.sh), and with the source and
# build folders named "." in the debug information. dist/SHA256SUMS
# holds the checksums of what it made. It prints the files it made, and
# exits 0 when it made all that was asked. --fetch only fetches those C
# library packages, with apt and dpkg alone, and installs nothing (the
# packages leg's work before the legs start); the static tarballs' glibc
# source is fetched by the run that makes them. --list needs nothing.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/architectures.sh
. scripts/lib/parallel.sh
. scripts/lib/releases.sh
. scripts/lib/version.sh
. scripts/lib/windows.sh
version=$(project_version)
out=dist
builds=build-packages
fetch_only=
list=
allow_missing_glibc_source=
while [ $# -gt 0 ]; do
    case "$1" in
    --fetch) fetch_only=1; shift ;;
    --list) list=1; shift ;;
    --out) out=${2:?--out DIR}; shift 2 ;;
    --builds) builds=${2:?--builds DIR}; shift 2 ;;
    --allow-missing-glibc-source) allow_missing_glibc_source=1; shift ;;
    -*) usage_error "unknown option $1" ;;
    *) break ;;
    esac
done
host=$(dpkg --print-architecture)
all_targets=(source native "${cross_architectures[@]}" "static-$host" "${cross_architectures[@]/#/static-}"
    "${windows_targets[@]}")
[ $# -gt 0 ] || set -- "${all_targets[@]}"

unknown_target() {
    usage_error "unknown target '$1' (source native ${cross_architectures[*]}" \
        "static-ARCH ${windows_targets[*]})"
}
# What a target is built as: "windows" for a Windows build of the table, else
# the target itself.
route() {
    if is_windows_target "$1"; then echo windows; else echo "$1"; fi
}
if [ -n "$list" ]; then
    printf '%-16s %s\n' target makes
    for target in "${all_targets[@]}"; do
        case "$(route "$target")" in
        source) package=quorvane-$version.tar.gz ;;
        native) package=quorvane_${version}_$host.deb ;;
        static-*) package=quorvane-$version-linux-${target#static-}.tar.gz ;;
        windows) package=quorvane-$version-$target.zip ;;
        *) package=quorvane_${version}_$target.deb ;;
        esac
        printf '%-16s %s\n' "$target" "$package"
    done
    exit 0
fi
packages=(cmake make dpkg-dev file)
source=
builds_asked=()
for target in "$@"; do
    [ "$target" != source ] || { source=1; continue; }
    builds_asked+=("$target")
    case "$(route "$target")" in
    native | "$host" | "static-$host") packages+=(g++) ;;
    windows) packages+=("$(windows_compilers "$target")") ;;
    *) packages+=("$(cross_compilers "${target#static-}")") || unknown_target "$target" ;;
    esac
done
# (Fetching runs apt and dpkg alone.)
[ -n "$fetch_only" ] || need_packages "${packages[@]}"

# An architecture's libc6 of the oldest release that has it, unpacked into
# the cache (libc6/RELEASE/ARCH): its symbols file names the package's
# dependency. Fetched through the cache's own package lists
# (scripts/lib/apt.sh), not installed: the machine's dpkg gets no
# architecture for it.
libc6_dir() {
    echo "$quorvane_cache/libc6/$(oldest_release_of "$1")/$1"
}
libc6() {
    local arch=$1 dir
    dir=$(libc6_dir "$arch")
    if [ ! -f "$dir/DEBIAN/symbols" ]; then
        local release
        release=$(oldest_release_of "$arch")
        [[ " $(release_architectures "$release") " == *" $arch "* ]] || {
            echo "make-packages: scripts/architectures.txt: $arch's oldest release, $release, has no $arch" >&2
            return 1
        }
        rm -rf "$dir" "$dir.fetch"
        private_apt_download "$(oldest_release_of "$arch")" "$dir.fetch" "libc6:$arch"
        dpkg-deb -R "$dir.fetch"/libc6_*.deb "$dir"
        rm -rf "$dir.fetch"
    fi
    echo "$dir"
}

# glibc's source, the version given, into the cache (glibc-source/VERSION):
# Debian's source package files, through the source lists of the release
# that built it (the machine's: its compilers' C libraries are its own). A
# version the archive no longer lists is fetched as its upstream tarball,
# which the release's newer glibc of the same upstream version shares; its
# .dsc and Debian part are then missing. The files it should hold are
# listed in the folder's "files", and asked for again in each run until all
# are there. Prints the folder.
glibc_source() {
    local version=$1 dir=$quorvane_cache/glibc-source/$1 release uris
    release=$(host_release)
    if [ ! -f "$dir/complete" ]; then
        mkdir -p "$dir"
        private_apt_update "$release" --sources >&2 || true
        if ! uris=$(private_apt "$release" apt-get source --print-uris -qq "glibc=$version" 2>/dev/null); then
            uris=$(private_apt "$release" apt-get source --print-uris -qq glibc 2>/dev/null |
                grep -F "glibc_${version%-*}.orig.tar") || uris="'-' glibc_${version%-*}.orig.tar.xz"
            uris+=$(printf "\n'-' glibc_%s.dsc\n'-' glibc_%s.debian.tar.xz" "$version" "$version")
        fi
        local uri name hash names=()
        while read -r uri name _ hash; do
            uri=${uri//\'/}
            names+=("$name")
            if [ ! -f "$dir/$name" ] && [ "$uri" != - ]; then
                /usr/lib/apt/apt-helper -qq download-file "$uri" "$dir/$name.part" "$hash" >/dev/null 2>&1 &&
                    mv "$dir/$name.part" "$dir/$name" || rm -f "$dir/$name.part"
            fi
        done < <(grep "^'" <<<"$uris")
        # What was listed before, when the lists cannot be read now.
        [ ${#names[@]} -eq 0 ] || printf '%s\n' "${names[@]}" >"$dir/files"
        [ -s "$dir/files" ] || return 1
        glibc_source_missing "$dir" | grep -q . || touch "$dir/complete"
    fi
    echo "$dir"
}
# The files of glibc's source that its folder lacks, one a line.
glibc_source_missing() {
    local name
    while read -r name; do
        [ -f "$1/$name" ] || echo "$name"
    done <"$1/files"
}

# The release's source tarball, quorvane-VERSION.tar.gz, for anyone who builds
# from source (Debian's source package takes it as its .orig tarball): under
# quorvane-VERSION/, the files git tracks, or, in a tree that is no git work
# tree (an export), every file but the build output .gitignore names; each
# dated by the release, owned by root, with git's modes (644, 755 where
# executable), in the order of their names, compressed without a name or a
# time: the same bytes from any copy of the same sources.
source_files() {
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        git ls-files -z
    else
        local prune=(-name .git) pattern
        while read -r pattern; do
            prune+=(-o -path "./${pattern%/}")
        done < <(sed -e '/^#/d' -e '/^$/d' -e 's,^/,,' .gitignore)
        find . -mindepth 1 \( "${prune[@]}" \) -prune -o -type f -printf '%P\0'
    fi
}
make_source() {
    local name=quorvane-$version
    source_files | LC_ALL=C sort -z |
        tar --create --format=gnu --owner=0 --group=0 --numeric-owner \
            --mtime="@$SOURCE_DATE_EPOCH" --mode=a+rX,u+w,go-w --transform="s,^,$name/," \
            --no-recursion --null --files-from=- | gzip -9n >"$out/$name.tar.gz.part"
    mv "$out/$name.tar.gz.part" "$out/$name.tar.gz"
}

# One target: configure, build and package it.
make_one() {
    local target=$1 dir="$builds/$1" options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
        -DQUORVANE_MAP_BUILD_PATHS=ON)
    local arch=${target#static-}
    case "$(route "$target")" in
    native | "$host") options+=(-DQUORVANE_TARGET_LIBC6="$(libc6 "$host")") ;;
    "static-$host") options+=(-DQUORVANE_STATIC=ON) ;;
    static-*) options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DQUORVANE_ARCH="$arch"
        -DQUORVANE_STATIC=ON) ;;
    windows) options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DQUORVANE_WINDOWS="$target") ;;
    *) options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DQUORVANE_ARCH="$target"
        -DQUORVANE_TARGET_LIBC6="$(libc6 "$target")") ;;
    esac
    cmake --no-warn-unused-cli -S . -B "$dir" "${options[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
    rm -f "$dir"/quorvane_*.deb "$dir"/quorvane-*.zip "$dir"/quorvane-*.tar.gz
    case "$(route "$target")" in
    windows)
        (cd "$dir" && cpack -G ZIP >/dev/null)
        cp "$dir"/quorvane-*.zip "$out"/ ;;
    static-*)
        (cd "$dir" && cpack -G TGZ >/dev/null)
        cp "$dir"/quorvane-*.tar.gz "$out"/ ;;
    *)
        (cd "$dir" && cpack -G DEB >/dev/null)
        cp "$dir"/quorvane_*.deb "$out"/ ;;
    esac
}

# The C libraries first, one at a time (apt), then the targets in parallel.
linux=()
for target in "${builds_asked[@]}"; do
    case "$(route "$target")" in native) linux+=("$host") ;; windows | static-*) ;; *) linux+=("$target") ;; esac
done
declare -A lists=()
for arch in "${linux[@]}"; do
    [ -f "$(libc6_dir "$arch")/DEBIAN/symbols" ] || lists[$(oldest_release_of "$arch")]=1
done
for release in "${!lists[@]}"; do
    private_apt_update "$release"
done
for arch in "${linux[@]}"; do
    libc6 "$arch" >/dev/null
done
[ -z "$fetch_only" ] || exit 0
SOURCE_DATE_EPOCH=$(release_epoch)
export SOURCE_DATE_EPOCH
mkdir -p "$out" "$builds"
out=$(realpath "$out")
builds=$(realpath "$builds")
made=()
if [ -n "$source" ]; then
    make_source
    made+=("quorvane-$version.tar.gz")
fi
in_parallel "$builds" make_one "${builds_asked[@]}"
for target in "${parallel_failed[@]}"; do
    cat "$builds/$target.log" >&2
done
[ ${#parallel_failed[@]} -eq 0 ] || error "failed: ${parallel_failed[*]}"
# What was made: each target's package, and the source of each glibc version
# the static executables hold, beside them.
declare -A glibc_versions=()
for target in "${builds_asked[@]}"; do
    for package in "$builds/$target"/quorvane_*.deb "$builds/$target"/quorvane-*.zip \
        "$builds/$target"/quorvane-*.tar.gz; do
        [ ! -f "$package" ] || made+=("${package##*/}")
    done
    [[ "$target" != static-* ]] || glibc_versions[$(cat "$builds/$target/glibc-version")]=1
done
# The static executables hold glibc, under the LGPL 2.1: a release of them
# is complete only with glibc's whole source beside them, Debian's changes
# to it (the .debian.tar.xz) included. What the archive does not serve is
# named, in every run, and the run fails once it has made the rest (unless
# asked not to: packages made to be checked, where the archive is a partial
# mirror, say).
unserved=()
for version in "${!glibc_versions[@]}"; do
    source=$(glibc_source "$version") ||
        error "glibc $version's source cannot be fetched"
    for file in "$source"/glibc_*; do
        [ -f "$file" ] || continue
        cp "$file" "$out"/
        made+=("${file##*/}")
    done
    mapfile -t -O ${#unserved[@]} unserved < <(glibc_source_missing "$source")
done
# Their checksums, for `sha256sum -c SHA256SUMS`, in the order of their names.
mapfile -t made < <(printf '%s\n' "${made[@]}" | LC_ALL=C sort -u)
(cd "$out" && sha256sum -- "${made[@]}") >"$out/SHA256SUMS"
printf '%s\n' "${made[@]/#/$out/}" "$out/SHA256SUMS"
if [ ${#unserved[@]} -gt 0 ]; then
    for file in "${unserved[@]}"; do
        echo "make-packages: the archive does not serve $file: it is not in $out" >&2
    done
    echo "make-packages: the static executables' C library source is not complete, so" \
        "they cannot be published: Debian's archive keeps the versions of its releases," \
        "and Debian's snapshot archive every version" >&2
    [ -n "$allow_missing_glibc_source" ] || exit 1
fi
