#!/usr/bin/env bash
# Makes and checks what users install:
#   scripts/packages-test.sh LINUX_BUILD [TARGET...]
# TARGET as for scripts/make-packages.sh (default: all of them). What it
# checks, each a function below (check_NAME) run in the order of the list at
# the end:
# - cmake --install puts bin/quorvane and share/man/man1/quorvane.1 under a
#   prefix, and nothing else;
# - the manual page passes groff -t -man -ww -z and renders at 80 columns without
#   a warning, its version filled in and its identifiers unbroken;
# - scripts/make-packages.sh makes the source tarball, every .deb and the
#   Windows zips; the source tarball holds exactly the files git tracks,
#   under quorvane-VERSION/; each .deb's control fields (its own
#   Architecture, libc6 as its dependency) and file list are right, its
#   copyright file holds the licence and its changelog is NEWS's, in the
#   form Debian's tools read; lintian (pedantic, info and experimental tags)
#   finds nothing that is not overridden, and hardening-check passes its
#   program; as root this
#   machine's is installed, runs from PATH, has its manual found, and is
#   removed again;
# - each Windows zip (scripts/windows.txt) holds quorvane.exe for its processor,
#   README.md and LICENSE, and it runs;
# - each static tarball holds the executable, with no program interpreter and
#   no shared library (position-independent where scripts/architectures.txt
#   says its C library can be), its
#   manual page, README.md, LICENSE and glibc/ (the C library's version and
#   terms), the C library's source lies beside it (its .dsc, upstream tarball
#   and Debian part) or scripts/make-packages.sh names the file the archive
#   does not serve, in each run, and fails unless told that the packages are
#   not to be published; this machine's runs;
# - debian/changelog's last entry is project()'s version, not dated before
#   NEWS's release; debian/control's maintainer and description are the
#   .debs';
# - made again from an export without git (this tree is a git work tree),
#   in other build folders at another moment, with another SOURCE_DATE_EPOCH
#   in the environment, every package is the same bytes, its time stamps the
#   release's in NEWS; the export's source
#   tarball, unpacked where only cmake, make, a compiler and its binutils are
#   on PATH (no git, no Debian tool), builds with g++ and with clang++, and
#   installs with DESTDIR and --prefix /usr the program and its manual page,
#   and where GoogleTest is not found its ctest fails, naming it;
# - that tarball built as distributions build it, without debian/: with a
#   prefix map of their own, fortification in CPPFLAGS and no BUILD_TESTING
#   named, its debug information names the sources where the map puts them,
#   the program is fortified and ctest runs the tests; with no map, the
#   paths stay absolute, and a compiler that defines a fortify level itself
#   keeps it, without a warning;
# - the export's source tarball's tests, as root, pass ctest where strace is
#   not installed, where tzdata is not, and where /tmp and /dev/shm are
#   read-only and TMPDIR names another folder (scripts/machine-without.sh);
#   ctest names each case it skipped, a test of its own, with its reason;
# - dist/SHA256SUMS lists every file made, and each checks.
# The version is project()'s (scripts/lib/version.sh), the notice LICENSE's.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/legs.sh
. scripts/lib/version.sh
need_commands dpkg-parsechangelog=dpkg-dev file=file lintian=lintian perl=perl \
    groff=groff-base man=man-db wine=wine readelf=binutils arch-test=arch-test cmake=cmake clang++=clang
wine_environment
version=$(project_version)
[ $# -gt 0 ] || usage_error "no LINUX_BUILD named"
linux=$(realpath "$1")
shift
targets=("$@") # for scripts/make-packages.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "sample" >"$work/sample.txt"
host=$(dpkg --print-architecture)
page=$work/prefix/share/man/man1/quorvane.1 # cmake --install's (check_prefix)
released=$(release_date)
debs=() # made by check_packages_made

# The report's title, notice (LICENSE's) and word lines from a quorvane command.
check_runs() {
    local lines
    lines=$("$@" "$work/sample.txt" | tr -d '\r')
    [ "$(sed -n 1p <<<"$lines")" = "Quorvane Version $version" ] || error "$*: banner: $lines"
    grep -qxF "$(sed -n 2p <<<"$lines")" LICENSE || error "$*: the banner's notice is not LICENSE's"
    [ "$(sed -n 5p <<<"$lines")" = "Atributes:32" ] || error "$*: report: $lines"
}

# What `cmake --install` puts under DESTDIR/PREFIX: the program and its
# manual page, nothing else.
#   check_install ROOT PREFIX   (PREFIX: "" or "usr/")
check_install() {
    local installed
    installed=$(find "$1" -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$installed" = "${2}bin/quorvane ${2}share/man/man1/quorvane.1 " ] ||
        error "cmake --install put: $installed"
    check_runs "$1/${2}bin/quorvane"
}

# ---------------------------------------------------------------------------
# The checks, a function each.

# cmake --install puts bin/quorvane and share/man/man1/quorvane.1 under a
# prefix, and nothing else, and the program runs.
check_prefix() {
    echo "== cmake --install"
    cmake --install "$linux" --prefix "$work/prefix" >/dev/null
    check_install "$work/prefix" ""
}

# The manual page passes groff -t -man -ww -z and renders at 80 columns
# without a warning, its version and date filled in and its identifiers
# unbroken.
check_manual_page() {
    echo "== manual page"
    # The page has a table and says so ('\" t): groff 1.23 warns when tbl is not run.
    warnings=$(groff -t -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || error "groff: $warnings"
    shown=$(MANWIDTH=80 man -l "$page" 2>"$work/man.err")
    [ ! -s "$work/man.err" ] || error "man: $(cat "$work/man.err")"
    # Dated by the release's date in NEWS.
    grep -q "^\\.TH QUORVANE 1 \"$released\" \"Quorvane $version\"" "$page" ||
        error "the manual page's version and date: $(grep '^\.TH' "$page")"
    ! grep -q '@[A-Z_]*@' "$page" || error "the manual page is not filled in"
    for identifier in system.ntfs_attrib system.ntfs_crtime user.DOSATTRIB user.cifs.dosattrib \
        FAT_IOCTL_GET_ATTRIBUTES ZFS_IOC_GETDOSFLAGS; do
        grep -qF "$identifier" <<<"$shown" || error "the manual breaks $identifier"
    done
}

# scripts/make-packages.sh makes the packages asked for into $work/first,
# saying what the archive does not serve (in $work/first.err).
check_packages_made() {
    echo "== the packages"
    # Checked here, not published: a C library source file that the archive does
    # not serve is named (and checked below), not a failure.
    scripts/make-packages.sh --allow-missing-glibc-source --out "$work/first" --builds "$work/builds-first" \
        "${targets[@]}" >/dev/null 2>"$work/first.err" || { cat "$work/first.err" >&2; error "make-packages.sh failed"; }
    cat "$work/first.err" >&2
    debs=("$work"/first/quorvane_*.deb)
}

# SHA256SUMS lists every file made, each checks, and one download checks
# alone beside it.
check_checksums() {
    # Every file it made, with its checksum, as users of the downloads check them.
    (cd "$work/first" && sha256sum -c --quiet SHA256SUMS) || error "dist/SHA256SUMS does not check"
    listed=$(awk '{print $2}' "$work/first/SHA256SUMS" | tr '\n' ' ')
    made=$(find "$work/first" -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
        tr '\n' ' ')
    [ "$listed" = "$made" ] || error "SHA256SUMS lists $listed, not what was made: $made"
    # One download beside it, as a user checks it.
    mkdir "$work/one"
    cp "$work/first/SHA256SUMS" "$work/first/$(awk 'NR == 1 {print $2}' "$work/first/SHA256SUMS")" "$work/one/"
    (cd "$work/one" && sha256sum -c --ignore-missing --quiet SHA256SUMS) ||
        error "one download does not check with sha256sum -c --ignore-missing"
    echo "SHA256SUMS: $(wc -l <"$work/first/SHA256SUMS") files, each checks, also alone"
}

# The source tarball holds exactly the files git tracks, under
# quorvane-VERSION/.
check_source_tarball() {
    local source_tarball listed
    source_tarball=$work/first/quorvane-$version.tar.gz
    if [ -f "$source_tarball" ]; then
        listed=$(tar -tzf "$source_tarball" | LC_ALL=C sort)
        [ "$listed" = "$(git ls-files | sed "s,^,quorvane-$version/," | LC_ALL=C sort)" ] ||
            error "$source_tarball does not hold exactly the files git tracks: $listed"
        echo "quorvane-$version.tar.gz: the $(wc -l <<<"$listed") files git tracks," \
            "$(stat -c %s "$source_tarball") bytes"
    fi
}

# Each .deb's control fields (its own Architecture, libc6 alone as its
# dependency) and file list, its compressed files, its copyright file (the
# licence, machine-readable), its changelog (NEWS's), and hardening-check on
# its program.
check_debs() {
    for deb in "${debs[@]}"; do
        [ -f "$deb" ] || continue
        arch=${deb##*_}
        arch=${arch%.deb}
        field() { dpkg-deb -f "$deb" "$1"; }
        [ "$(field Package)" = quorvane ] || error "$arch: Package: $(field Package)"
        [ "$(field Version)" = "$version" ] || error "$arch: Version: $(field Version)"
        [ "$(field Architecture)" = "$arch" ] || error "$arch: Architecture: $(field Architecture)"
        # The C library alone: no C++ run-time library, no other.
        [[ "$(field Depends)" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || error "$arch: Depends: $(field Depends)"
        [ "$(field Description | wc -l)" -gt 2 ] || error "$arch: no long description"
        [ -n "$(field Maintainer)" ] || error "$arch: no Maintainer"
        held=$(deb_files "$deb" | tr '\n' ' ')
        expected="./usr/bin/quorvane ./usr/share/doc/quorvane/changelog.gz ./usr/share/doc/quorvane/copyright"
        expected+=" ./usr/share/lintian/overrides/quorvane ./usr/share/man/man1/quorvane.1.gz "
        [ "$held" = "$expected" ] || error "$arch: files: $held"
        rm -rf "$work/deb"
        dpkg-deb -x "$deb" "$work/deb"
        for gz in usr/share/man/man1/quorvane.1.gz usr/share/doc/quorvane/changelog.gz; do
            gzip -t "$work/deb/$gz" || error "$arch: $gz is not gzip"
            file "$work/deb/$gz" | grep -q 'max compression' || error "$arch: $gz not compressed with -9"
        done
        # The licence text: LICENSE after its notice line, and the copyright file's
        # indented text, with "." for an empty line.
        licence_text() { awk 'body {print} /^Copyright \(c\)/ {body = 1; getline}' LICENSE; }
        copyright="$work/deb/usr/share/doc/quorvane/copyright"
        head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
            error "$arch: copyright is not in the machine-readable format"
        notice=$(sed -n 's/^Copyright (c) //p' LICENSE)
        grep -qx "Copyright: $notice" "$copyright" || error "$arch: copyright does not name: $notice"
        diff <(licence_text) <(sed -n 's/^ //p' "$copyright" | sed 's/^\.$//') >/dev/null ||
            error "$arch: the copyright file's licence is not LICENSE"
        # The release history, each release an entry, the newest this version.
        history=$(zcat "$work/deb/usr/share/doc/quorvane/changelog.gz")
        [ "$(head -1 <<<"$history")" = "quorvane ($(field Version)) stable; urgency=medium" ] ||
            error "$arch: the changelog's last entry is not $(field Version): $(head -1 <<<"$history")"
        [ "$(grep -c '^quorvane (' <<<"$history")" = "$(grep -cE '^[0-9.]+ \(' NEWS)" ] ||
            error "$arch: the changelog does not hold every release of NEWS"
        mapfile -t options < <(hardening_options "$arch")
        hardening_check "${options[@]}" "$work/deb/usr/bin/quorvane" >"$work/hardening" 2>&1 ||
            { cat "$work/hardening"; error "$arch: hardening-check"; }
        echo "$(basename "$deb"): Depends: $(field Depends); hardened"
    done
}

# lintian (pedantic, info and experimental tags) finds nothing in the .debs
# that is not overridden.
check_lintian() {
    # One lintian run for them all: it takes its time to start. The release's
    # .debs are no Debian upload, and no tag is accepted.
    findings=$(lintian --pedantic -I -E "${debs[@]}" 2>/dev/null) || error "lintian failed: $findings"
    [ -z "$findings" ] || error "lintian: $findings"
    echo "lintian --pedantic -I -E: nothing but what the overrides say, on ${#debs[@]} packages"
}

# debian/changelog's last entry is project()'s version, not dated before
# NEWS's release.
check_debian_changelog() {
    # Debian's changelog says the release again for Debian's tools: checked
    # against NEWS, never read for it.
    debian_version=$(dpkg-parsechangelog -S Version)
    [ "${debian_version%-*}" = "$version" ] ||
        error "debian/changelog's last entry is $debian_version, project() says $version"
    [ "$(dpkg-parsechangelog -S Timestamp)" -ge "$(release_epoch)" ] ||
        error "debian/changelog's last entry is dated before the release ($released)"
    echo "debian/changelog: $debian_version, not before the release of $released"
}

# debian/control's maintainer and description are the .debs'.
check_debian_control() {
    # debian/control says the release's maintainer and description again: the
    # .debs' own (the same in each), to the byte.
    [ "$(dpkg-deb -f "${debs[0]}" Maintainer)" = "$(sed -n 's/^Maintainer: //p' debian/control)" ] ||
        error "debian/control's Maintainer is not the release's"
    [ "$(dpkg-deb -f "${debs[0]}" Description)" = "$(awk '/^Description: / {sub(/^Description: /, ""); on = 1}
        on && /^$/ {exit} on {print}' debian/control)" ] ||
        error "debian/control's Description is not the release's"
    echo "debian/control: the release's maintainer and description"
}

# As root, this machine's .deb installs, runs from PATH, has its manual
# found, and is removed again.
check_deb_installs() {
    if [ -f "$work/first/quorvane_${version}_$host.deb" ]; then
        if [ "$(id -u)" -eq 0 ]; then
            dpkg -i "$work/first/quorvane_${version}_$host.deb" >/dev/null
            [ "$(command -v quorvane)" = /usr/bin/quorvane ] || error "quorvane not on PATH"
            check_runs quorvane
            [ "$(man -w quorvane)" = /usr/share/man/man1/quorvane.1.gz ] || error "man -w quorvane"
            dpkg -r quorvane >/dev/null
            [ ! -e /usr/bin/quorvane ] || error "dpkg -r left /usr/bin/quorvane"
            echo "quorvane_${version}_$host.deb: installed, ran from PATH, removed"
        else
            part_not_run "installing quorvane_${version}_$host.deb: not root (it was checked, not installed)"
        fi
    fi
}

# Each Windows zip holds quorvane.exe for its processor
# (scripts/check-imports.sh, scripts/check-resources.sh), README.md and
# LICENSE, and it runs where Wine runs it.
check_windows_zips() {
    for target in "${windows_targets[@]}"; do
        zip="$work/first/quorvane-$version-$target.zip"
        processor=$(windows_field "$target" processor)
        [ -f "$zip" ] || continue
        listed=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
        [ "$listed" = "LICENSE README.md quorvane.exe " ] || error "$zip holds: $listed"
        rm -rf "$work/zip"
        mkdir "$work/zip"
        (cd "$work/zip" && cmake -E tar xf "$zip")
        cmp -s "$work/zip/LICENSE" LICENSE || error "the zip's LICENSE is not the project's"
        cmp -s "$work/zip/README.md" README.md || error "the zip's README.md is not the project's"
        scripts/check-imports.sh "$work/zip/quorvane.exe" "$target"
        scripts/check-resources.sh "$work/zip/quorvane.exe" "$processor"
        if wine_runs "$target"; then
            check_runs "$(wine_loader)" "$work/zip/quorvane.exe"
            echo "$(basename "$zip"): $listed"
        else
            echo "$(basename "$zip"): $listed"
            part_not_run "$(basename "$zip")'s quorvane.exe under Wine: this machine's kernel" \
                "runs no i386 programs (arch-test -n i386), and Wine's 32-bit loader is one"
        fi
    done
}

# Each static tarball holds the executable (no program interpreter, no
# shared library, position-independent where its C library can be), its
# manual page, README.md, LICENSE and glibc/, the C library's source beside
# it or named as not served; this machine's runs.
check_static_tarballs() {
    for tarball in "$work"/first/quorvane-*-linux-*.tar.gz; do
        [ -f "$tarball" ] || continue
        name=$(basename "$tarball" .tar.gz)
        arch=${name##*-linux-}
        listed=$(tar -tzf "$tarball" | sort | tr '\n' ' ')
        expected="$name/LICENSE $name/README.md $name/glibc/ $name/glibc/GPL-2 $name/glibc/LGPL-2.1"
        expected+=" $name/glibc/README $name/glibc/copyright $name/quorvane $name/quorvane.1 "
        [ "$listed" = "$expected" ] || error "$tarball holds: $listed"
        rm -rf "$work/tar"
        mkdir "$work/tar"
        tar -xzf "$tarball" -C "$work/tar"
        unpacked=$work/tar/$name
        cmp -s "$unpacked/LICENSE" LICENSE || error "$name: its LICENSE is not the project's"
        cmp -s "$unpacked/README.md" README.md || error "$name: its README.md is not the project's"
        cmp -s "$unpacked/quorvane.1" "$page" || error "$name: its manual page is not the build's"
        fault=$(static_executable_fault "$arch" "$unpacked/quorvane")
        [ -z "$fault" ] || error "$name: the executable: $fault"
        # The C library it holds: its version, its terms, and its source beside it.
        glibc=$(sed -n 's/.*glibc \([^ ]*\) (from the Debian package.*/\1/p' "$unpacked/glibc/README")
        [ -n "$glibc" ] || error "$name: glibc/README names no glibc version"
        grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$unpacked/glibc/LGPL-2.1" || error "$name: no LGPL"
        for file in "glibc_$glibc.dsc" "glibc_${glibc%-*}.orig.tar.xz" "glibc_$glibc.debian.tar.xz"; do
            [ -f "$work/first/$file" ] || grep -qF "does not serve $file:" "$work/first.err" ||
                error "$name: glibc $glibc's $file is not beside it, and make-packages.sh did not say so"
        done
        [ "$arch" != "$host" ] || check_runs "$unpacked/quorvane"
        echo "$name.tar.gz: $(file -b "$unpacked/quorvane" | cut -d, -f1-2,4), glibc $glibc"
    done
}

# Where the archive does not serve a file of the C library's source, each
# run of scripts/make-packages.sh names it, and fails unless told that the
# packages are not to be published.
check_unserved_glibc_source() {
    echo "== A C library source that the archive does not serve"
    # Without network, from a cache whose copy of glibc's source lacks its Debian
    # part: each run names the file, not only the first, and fails unless told
    # that the packages are not to be published.
    glibc=$(cat "$work/builds-first/static-$host/glibc-version" 2>/dev/null || true)
    if [ -z "$glibc" ]; then
        part_not_run "a C library source that the archive does not serve: no static-$host build was asked for"
    elif ! unshare -n true 2>/dev/null; then
        part_not_run "a C library source that the archive does not serve: no network namespace" \
            "can be made here (unshare -n)"
    else
        cache=$work/cache
        mkdir -p "$cache/glibc-source"
        for entry in "$quorvane_cache"/*; do
            [ "${entry##*/}" = glibc-source ] || ln -s "$entry" "$cache/"
        done
        cp -r "$quorvane_cache/glibc-source/$glibc" "$cache/glibc-source/"
        rm -f "$cache/glibc-source/$glibc/glibc_$glibc.debian.tar.xz" "$cache/glibc-source/$glibc/complete"
        for run in "1 " "0 --allow-missing-glibc-source"; do
            read -r expected option <<<"$run"
            status=0
            # shellcheck disable=SC2086 # the option, or none
            QUORVANE_CACHE=$cache unshare -n scripts/make-packages.sh $option --out "$work/unserved" \
                --builds "$work/builds-first" "static-$host" >/dev/null 2>"$work/unserved.log" || status=$?
            [ "$status" -eq "$expected" ] ||
                error "make-packages.sh ${option:-without an option}, lacking glibc_$glibc.debian.tar.xz: status $status"
            grep -qF "does not serve glibc_$glibc.debian.tar.xz" "$work/unserved.log" ||
                error "make-packages.sh ${option:-without an option} does not name the missing" \
                    "glibc_$glibc.debian.tar.xz: $(cat "$work/unserved.log")"
        done
        echo "glibc $glibc without its Debian part: each run names glibc_$glibc.debian.tar.xz;" \
            "it fails but with --allow-missing-glibc-source"
    fi
}

# Made again from an export without git, in other build folders at another
# moment, with another SOURCE_DATE_EPOCH, every package is the same bytes,
# dated by the release in NEWS.
check_same_bytes_from_export() {
    echo "== The same packages from a copy without git, at another moment"
    # The time stamps come from the sources alone (NEWS), so an export without
    # .git gives this tree's bytes, whatever SOURCE_DATE_EPOCH says.
    release_time=$(release_epoch)
    mkdir "$work/export"
    git archive HEAD | tar -xf - -C "$work/export"
    sleep 2
    SOURCE_DATE_EPOCH=$((release_time + 86400)) "$work/export/scripts/make-packages.sh" \
        --allow-missing-glibc-source --out "$work/export-out" --builds "$work/export-builds" "${targets[@]}" >/dev/null
    for package in "$work"/first/*; do
        cmp "$package" "$work/export-out/${package##*/}" ||
            error "${package##*/} from the export differs from this tree's"
    done
    deb=$(ls "$work"/export-out/quorvane_*.deb | head -1)
    stamp=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk 'NR == 1 {print $4 " " $5}')
    [ "$(TZ=UTC date -d "$stamp" +%s)" = "$release_time" ] ||
        error "the .deb's members are dated $stamp, not the release's"
    for tarball in "$work"/export-out/quorvane-*-linux-*.tar.gz; do
        [ -f "$tarball" ] || continue
        stamp=$(TZ=UTC tar -tvzf "$tarball" --full-time | awk 'NR == 1 {print $4 " " $5}')
        [ "$(TZ=UTC date -d "$stamp" +%s)" = "$release_time" ] ||
            error "$(basename "$tarball")'s members are dated $stamp, not the release's"
        break
    done
    echo "$(ls "$work/first" | wc -l) packages: the same bytes from this tree and from an export" \
        "without git, SOURCE_DATE_EPOCH set otherwise; dated by the release"
}

# The export's source tarball, where only cmake, make, a compiler and its
# binutils are on PATH, builds with g++ and with clang++ without a warning
# and installs with DESTDIR and --prefix /usr the program and its manual
# page; without GoogleTest its ctest fails, naming it.
check_export_builds() {
    local source_tarball=$work/export-out/quorvane-$version.tar.gz
    [ -f "$source_tarball" ] || return 0
    echo "== The export's source tarball, built where only cmake, make and a compiler are"
    # A PATH of these alone: no git, no Debian tool; and no GoogleTest, as
    # CMake is told not to look for it.
    tools=$work/tools
    mkdir "$tools"
    for tool in cmake ctest make sh g++ clang++ ar ranlib objcopy ld as strip nm; do
        ln -s "$(command -v "$tool")" "$tools/$tool"
    done
    for compiler in g++ clang++; do
        dir=$work/from-source-$compiler
        mkdir "$dir"
        tar -xzf "$source_tarball" -C "$dir"
        env -i PATH="$tools" cmake -S "$dir/quorvane-$version" -B "$dir/build" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
            -DCMAKE_CXX_COMPILER="$compiler" >"$dir/build.log" 2>&1 &&
            env -i PATH="$tools" cmake --build "$dir/build" -j "$(nproc)" >>"$dir/build.log" 2>&1 ||
            { cat "$dir/build.log"; error "the source tarball does not build with $compiler"; }
        ! grep 'warning' "$dir/build.log" || error "the build with $compiler warns"
        env -i PATH="$tools" DESTDIR="$dir/installed" cmake --install "$dir/build" --prefix /usr \
            >/dev/null
        check_install "$dir/installed" usr/
        ! tested=$(env -i PATH="$tools" ctest --test-dir "$dir/build" --output-on-failure 2>&1) ||
            error "without GoogleTest, ctest passes: $tested"
        grep -q 'The tests need GoogleTest' <<<"$tested" ||
            error "without GoogleTest, ctest does not say so: $tested"
        echo "quorvane-$version.tar.gz: built with $compiler and installed under DESTDIR;" \
            "without GoogleTest, ctest fails naming it"
    done
}

# That tarball built as distributions build it, without debian/: with a
# prefix map and the fortification in CPPFLAGS (Arch's makepkg), its ctest
# passing; with no map and a compiler that fortifies itself.
check_distribution_builds() {
    local source_tarball=$work/export-out/quorvane-$version.tar.gz
    [ -f "$source_tarball" ] || return 0
    echo "== The source tarball as distributions build it, without debian/"
    # The compile unit of main.cpp in a build's debug information: its name,
    # where a debugger or a distribution's debug source package looks.
    main_unit() {
        readelf --debug-dump=info "$1" | grep -A8 'DW_TAG_compile_unit' |
            grep -o 'DW_AT_name .*main\.cpp' | sed 's/.*: //'
    }
    # One in the way of Arch's makepkg: its own prefix map in CXXFLAGS
    # (with debug information), build type None, Ninja or make, the
    # fortification in CPPFLAGS, and no BUILD_TESTING named; then its check():
    # ctest runs the tests.
    dir=$work/distribution
    mkdir "$dir"
    tar -xzf "$source_tarball" -C "$dir"
    src=$dir/quorvane-$version
    rm -r "$src/debian"
    CPPFLAGS=-D_FORTIFY_SOURCE=2 CXXFLAGS="-O2 -pipe -g -ffile-prefix-map=$src=/usr/src/debug/quorvane" \
        LDFLAGS="-Wl,-O1 -Wl,--as-needed -Wl,-z,relro -Wl,-z,now" \
        cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
        >"$dir/build.log" 2>&1 && cmake --build "$dir/build" -j "$(nproc)" >>"$dir/build.log" 2>&1 ||
        { cat "$dir/build.log"; error "the distribution's build failed"; }
    ! grep 'warning' "$dir/build.log" || error "the distribution's build warns"
    [ "$(main_unit "$dir/build/quorvane")" = /usr/src/debug/quorvane/src/main.cpp ] ||
        error "the distribution's prefix map is not what the debug information says:" \
            "$(main_unit "$dir/build/quorvane")"
    mapfile -t options < <(hardening_options "$host")
    hardening_check "${options[@]}" "$dir/build/quorvane" >"$work/hardening" 2>&1 ||
        { cat "$work/hardening"; error "the distribution's build with CPPFLAGS' fortification"; }
    tested=$(ctest --test-dir "$dir/build" -j "$(nproc)" 2>&1) ||
        { echo "$tested"; error "the distribution's ctest fails"; }
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' <<<"$tested") ||
        error "the distribution's ctest ran nothing: $tested"
    echo "built as Arch's makepkg builds it: sources in /usr/src/debug/quorvane, hardened; ctest: $summary"
    # One with no map (Fedora's: find-debuginfo rewrites the absolute paths
    # afterwards), with a compiler that sets a fortify level itself, as a
    # wrapper of Nix's does: no "redefined" warning, its level stands.
    dir=$work/no-map
    mkdir "$dir"
    tar -xzf "$source_tarball" -C "$dir"
    src=$dir/quorvane-$version
    printf '#!/bin/sh\nexec g++ -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 "$@"\n' >"$dir/c++"
    chmod +x "$dir/c++"
    CXX=$dir/c++ CXXFLAGS="-O2 -g" cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=None \
        >"$dir/build.log" 2>&1 && cmake --build "$dir/build" --target quorvane >>"$dir/build.log" 2>&1 ||
        { cat "$dir/build.log"; error "the build with no map failed"; }
    ! grep 'warning' "$dir/build.log" || error "the build with a fortifying compiler warns"
    [ "$(main_unit "$dir/build/quorvane")" = "$src/src/main.cpp" ] ||
        error "with no map, the debug information says: $(main_unit "$dir/build/quorvane")"
    echo "built with no map: sources at their absolute paths; the compiler's own fortify level kept"
}

# That tarball's tests where strace is not installed, where the zone files
# are not, and where /tmp and /dev/shm are read-only: CTest passes, and
# shows each case it skipped with its reason.
check_tests_without() {
    local source_tarball=$work/export-out/quorvane-$version.tar.gz
    [ -f "$source_tarball" ] || return 0
    # Its tests, as a packager runs them, where strace is not installed, where
    # the zone files are not, and in a builder's sandbox whose /tmp and
    # /dev/shm are read-only (TMPDIR names where to write): CTest passes,
    # shows each case it skipped, and the output that `ctest -V`
    # (debhelper's) shows names each skip's reason.
    # scripts/machine-without.sh needs a mount namespace whose mounts reach no
    # other: root, and a / that is a mount point (in a chroot it is not).
    if [ "$(id -u)" -ne 0 ]; then
        part_not_run "the source tarball's tests without strace, tzdata or /tmp: a mount namespace needs root"
    elif ! unshare --mount --propagation private true 2>/dev/null; then
        part_not_run "the source tarball's tests without strace, tzdata or /tmp: no private mount" \
            "namespace (/ is no mount point here, as in a chroot)"
    else
        echo "== The export's source tarball's tests, without strace, without tzdata, without /tmp"
        dir=$work/from-source-tests
        mkdir "$dir"
        tar -xzf "$source_tarball" -C "$dir"
        { cmake -S "$dir/quorvane-$version" -B "$dir/build" -DBUILD_TESTING=ON &&
            cmake --build "$dir/build" -j "$(nproc)"; } >"$dir/build.log" 2>&1 ||
            { cat "$dir/build.log"; error "the source tarball's tests do not build"; }
        mkdir "$dir/tmp"
        top=$PWD
        for missing in strace tzdata tmp; do
            (cd "$dir/build" && TMPDIR=$dir/tmp "$top/scripts/machine-without.sh" "$missing" \
                ctest -j "$(nproc)" -V) >"$dir/$missing.log" 2>&1 &
            echo $! >"$dir/$missing.pid"
        done
        for missing in strace tzdata tmp; do
            wait "$(cat "$dir/$missing.pid")" ||
                { cat "$dir/$missing.log"; error "ctest fails without $missing"; }
            grep -E '^[0-9]+% tests passed' "$dir/$missing.log" | sed "s/^/without $missing: /"
        done
        # What each names: the traced cases' tracer, the cases of a zone's history.
        grep -q 'report_without_ptrace .*Skipped' "$dir/strace.log" &&
            grep -q '^[0-9]*: *Open.StatxRefusedTheOlderCallsGiveTheReport: strace is not installed' \
                "$dir/strace.log" ||
            { cat "$dir/strace.log"; error "without strace, the traced cases do not skip for it"; }
        grep -q '^[0-9]*: .*no zone file /usr/share/zoneinfo/America/New_York (tzdata is not installed)' \
            "$dir/tzdata.log" ||
            { cat "$dir/tzdata.log"; error "without tzdata, no case skips for a missing zone file"; }
        grep -q '^[0-9]*: /dev/shm cannot be written here' "$dir/tmp.log" ||
            { cat "$dir/tmp.log"; error "with /dev/shm read-only, no case skips for it"; }
        for run in "strace:strace is not installed" "tzdata:tzdata is not installed" \
            "tmp:/dev/shm cannot be written here"; do
            missing=${run%%:*}
            # The tests CTest shows as skipped, each a case of its own, with the
            # first reason in its output; one of the report table's for what
            # is missing.
            skipped=$(sed -n 's/^.*Test *#\([0-9]*\): \([^ ]*\) .*\*\*\*Skipped.*/\1 \2/p' \
                "$dir/$missing.log" | while read -r number name; do
                    reason=$(grep -A1 "^$number: .*: Skipped\$" "$dir/$missing.log" |
                        sed -n "2s/^$number: //p")
                    [ -n "$reason" ] || error "without $missing: $name is skipped without its reason"
                    echo "without $missing: $name skipped: $reason"
                done)
            echo "$skipped"
            grep -qF -- "${run#*:}" <<<"$(grep "^without $missing: report\." <<<"$skipped")" ||
                error "without $missing, CTest shows no case of the report table skipped for it"
        done
        # The cases the report table skipped within the tests that passed.
        grep -h -A20 '^[0-9]*: Skipped here, and why:' "$dir/strace.log" "$dir/tzdata.log" "$dir/tmp.log" |
            grep '^[0-9]*:   ' | sed 's/^[0-9]*: */skipped: /' | sort -u
    fi
}

# The checks, in their order: each after those whose work it uses.
checks=(prefix manual_page packages_made checksums source_tarball debs lintian
    debian_changelog debian_control deb_installs windows_zips static_tarballs
    unserved_glibc_source same_bytes_from_export export_builds distribution_builds
    tests_without)
for check in "${checks[@]}"; do
    "check_$check"
done
