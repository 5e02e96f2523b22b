#!/usr/bin/env bash
# The Debian source package (debian/), as Debian builds it: in clean buildd
# chroots of the machine's release, made from the machine's own mirrors and
# kept in the cache (chroot/RELEASE-ARCH.tar), holding only the declared build
# dependencies, built with dpkg-buildpackage by a user who is not root,
# without network:
#   scripts/debian-test.sh
# - the source package is 3.0 (quilt): the release's source tarball
#   (scripts/make-packages.sh source) as its .orig tarball, debian/ as its
#   Debian part; debian/changelog's upstream version is project()'s;
# - it is built at once, each build in a chroot of its own: on this
#   machine's architecture once with DEB_BUILD_OPTIONS=nocheck, where the
#   test dependencies are not installed, and once with the tests run
#   (dh_auto_test) where ptrace is refused, as in some container sandboxes
#   (the cases that need a tracer skip); and natively on each architecture
#   that runs on this machine's kernel (native_on in
#   scripts/architectures.txt: i386 on amd64, where the kernel runs i386
#   programs; a 32-bit buildd chroot under linux32) with the tests run and
#   traced; /dev/shm is read-only where the tests run, as on a buildd;
#   the two builds of this machine's architecture give the same .deb, none
#   warns, and after each `debian/rules clean` leaves the tree as it was
#   unpacked;
# - with DEB_BUILD_OPTIONS=noopt the build adds no fortification (it needs
#   optimisation, and dpkg-buildflags leaves it out there);
# - in a tree where the project's own scripts have left their build output
#   (build folders, dist/ with packages), dpkg-buildpackage -S gives a source
#   package without it;
# - lintian --pedantic -E -I on each .changes shows no E: or W: line but
#   those the project accepts (scripts/lib/apt.sh);
# - autopkgtest runs debian/tests against this machine's .deb, installed in
#   the nocheck build's chroot;
# - that .deb installs the same files as this machine's CPack .deb
#   (scripts/make-packages.sh native), with the same Depends, but for the
#   changelog's name (changelog.Debian.gz: its version has a Debian
#   revision).
# Nothing is added to the machine's dpkg architectures or to /boot: the
# chroots are tarballs in the cache, unpacked into build-debian/ for each
# run, and their mounts live in a mount namespace of their own.
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
. scripts/lib/architectures.sh
. scripts/lib/parallel.sh
. scripts/lib/releases.sh
. scripts/lib/version.sh
need_commands mmdebstrap=mmdebstrap arch-test=arch-test dpkg-source=dpkg-dev \
    dpkg-parsechangelog=dpkg-dev lintian=lintian autopkgtest=autopkgtest perl=perl readelf=binutils
[ "$(id -u)" -eq 0 ] || error "a build chroot needs root"
release=$(host_release)
arch=$(dpkg --print-architecture)
# The architectures built natively beside this machine's: those of the
# table that this machine's kernel runs (an amd64 kernel built or booted
# without IA-32 emulation runs no i386 program; arch-test tries one).
compat=()
for build_arch in $(native_on "$arch"); do
    if arch-test -n "$build_arch" >/dev/null 2>&1; then
        compat+=("$build_arch")
    else
        part_not_run "the $build_arch build: this machine's kernel runs no $build_arch programs (arch-test -n $build_arch)"
    fi
done
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
[ "$upstream" = "$(project_version)" ] ||
    error "debian/changelog's last entry is $version, project() says $(project_version)"
work=$PWD/build-debian
rm -rf "$work"
mkdir -p "$work"

# A buildd chroot of the release for the architecture: mmdebstrap's buildd
# variant, from the machine's mirrors, made once and kept; its package lists
# are brought up to date in each run.
chroot_tarball() {
    local tarball=$quorvane_cache/chroot/$release-$1.tar
    if [ ! -s "$tarball" ]; then
        mkdir -p "$(dirname "$tarball")"
        release_sources "$release" >"$work/chroot.sources"
        echo "debian-test: making the $release $1 buildd chroot into $tarball"
        # (its format is told by the name's ending)
        mmdebstrap --quiet --variant=buildd --arch="$1" "$release" "${tarball%.tar}.new.tar" \
            "$work/chroot.sources"
        mv "${tarball%.tar}.new.tar" "$tarball"
    fi
    echo "$tarball"
}

# Runs COMMAND... with the chroot ROOT's file systems mounted, in a mount
# namespace of its own: /proc, the machine's /dev, a pseudo-terminal's and a
# /dev/shm of its own, read-only where SHM is ro; without network where NET
# is none.
with_mounts() {
    local root=$1 shm=$2 net=$3 namespaces=(--mount)
    shift 3
    [ "$net" != none ] || namespaces+=(--net)
    unshare "${namespaces[@]}" --propagation unchanged sh -c '
        root=$1 shm=$2
        shift 2
        mount --bind "$root" "$root" && mount --make-private "$root" &&
            mount -t proc proc "$root/proc" && mount --bind /dev "$root/dev" &&
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" &&
            mount -t tmpfs -o "$shm,mode=1777" shm "$root/dev/shm" &&
            exec "$@"' sh "$root" "$shm" "$@"
}

# Runs COMMAND... as root in the chroot build-debian/NAME of the architecture
# ARCH (with_mounts' SHM and NET), one that runs on this machine's kernel as
# its own machine, under linux32, so that uname says so too; with --wrap, chroot itself runs under
# the program WRAPPER.
#   in_chroot [--wrap WRAPPER] NAME ARCH SHM NET COMMAND...
in_chroot() {
    local run=(chroot)
    [ "$1" != --wrap ] || { run=("$2" chroot); shift 2; }
    [[ " ${compat[*]} " != *" $2 "* ]] || run=(linux32 "${run[@]}")
    with_mounts "$work/$1" "$3" "$4" "${run[@]}" "$work/$1" "${@:5}"
}

# A fresh chroot of the architecture in build-debian/NAME, its package lists
# brought up to date.
fresh_chroot() {
    local root=$work/$1
    mkdir -p "$root"
    tar -xf "$(chroot_tarball "$2")" -C "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    in_chroot "$1" "$2" rw net apt-get update -qq >/dev/null
}

# The source package: the release's source tarball as its .orig tarball,
# unpacked, with debian/ as its Debian part.
scripts/make-packages.sh --out "$work/release" --builds "$work/release-builds" source >/dev/null
orig=quorvane_$upstream.orig.tar.gz
mkdir -p "$work/source"
cp "$work/release/quorvane-$upstream.tar.gz" "$work/source/$orig"
tar -xzf "$work/source/$orig" -C "$work/source"
(cd "$work/source" && dpkg-source --build "quorvane-$upstream" >/dev/null)
echo "debian-test: made $(cd "$work/source" && echo quorvane_"$upstream"*)"

# Where ptrace is refused, as a container sandbox's seccomp profile refuses it.
without_ptrace=$work/without-ptrace
c++ -std=c++20 -O2 -o "$without_ptrace" tests/without_ptrace.cpp

# One build of the source package, NAME (first, second, or an architecture
# of compat, built for it), in a fresh chroot build-debian/NAME, in
# /build/NAME (a copy of it as unpacked beside it): its build dependencies
# installed, then built by the user builder without network, then cleaned;
# its log in build-debian/NAME.build.log.
build() {
    local name=$1 build_arch=$arch profile='' shm=ro wrap=()
    case "$name" in
    first) profile=nocheck shm=rw ;;
    second) wrap=(--wrap "$without_ptrace") ;;
    *) build_arch=$name ;;
    esac
    local root=$work/$name environment=
    [ -z "$profile" ] || environment="DEB_BUILD_OPTIONS=$profile DEB_BUILD_PROFILES=$profile"
    fresh_chroot "$name" "$build_arch"
    mkdir -p "$root/build/$name"
    cp "$work/source/quorvane_$version.dsc" "$work/source/$orig" \
        "$work/source/quorvane_$version.debian.tar.xz" "$root/build/"
    # The user who builds, written in as useradd would (Debian 13's buildd
    # chroot has no useradd).
    echo "builder:x:2000:2000:builder:/build:/bin/sh" >>"$root/etc/passwd"
    echo "builder:x:2000:" >>"$root/etc/group"
    in_chroot "$name" "$build_arch" rw net sh -c "cd /build &&
        dpkg-source -x -q quorvane_$version.dsc $name/quorvane-$upstream &&
        cp -a $name/quorvane-$upstream $name/unpacked &&
        DEBIAN_FRONTEND=noninteractive apt-get build-dep -qq -y ${profile:+-P $profile} \
            ./$name/quorvane-$upstream && chown -R builder /build/$name" \
        >"$work/$name.setup.log" 2>&1 || { tail -30 "$work/$name.setup.log"; return 1; }
    local start=$SECONDS
    in_chroot "${wrap[@]}" "$name" "$build_arch" "$shm" none runuser -u builder -- sh -c \
        "cd /build/$name/quorvane-$upstream && $environment dpkg-buildpackage -us -uc" \
        >"$work/$name.build.log" 2>&1 || { tail -60 "$work/$name.build.log"; return 1; }
    echo "built on $build_arch${profile:+ ($profile)}${wrap[*]:+ where ptrace is refused}," \
        "without network, in $((SECONDS - start)) s"
    grep -E '^[0-9]+% tests passed|tests passed, ' "$work/$name.build.log" | sed 's/^/dh_auto_test: /' || true
    ! grep -E 'warning:' "$work/$name.build.log" || { echo "the build warns"; return 1; }
    in_chroot "$name" "$build_arch" rw none runuser -u builder -- sh -c \
        "cd /build/$name/quorvane-$upstream && debian/rules clean" >>"$work/$name.build.log" 2>&1 ||
        { echo "debian/rules clean failed"; return 1; }
    diff -r "$root/build/$name/unpacked" "$root/build/$name/quorvane-$upstream" ||
        { echo "debian/rules clean leaves the tree otherwise than it was unpacked"; return 1; }
}
# The chroots are made before (one mmdebstrap at a time), the builds at once.
chroot_tarball "$arch" >/dev/null
for build_arch in "${compat[@]}"; do
    chroot_tarball "$build_arch" >/dev/null
done
start=$SECONDS
in_parallel "$work" build first second "${compat[@]}"
report_parallel "$work" debian-test builds "$start" first second "${compat[@]}" ||
    error "the builds failed: ${parallel_failed[*]}"
deb=quorvane_${version}_$arch.deb
first=$work/first/build/first/$deb
second=$work/second/build/second/$deb
cmp "$first" "$second" || error "the two builds give two .debs"
echo "debian-test: both builds on $arch give the same $deb"
# Debian's flags taken as they are: the program as hardened as the CPack one.
for build_arch in "$arch" "${compat[@]}"; do
    name=second
    [ "$build_arch" = "$arch" ] || name=$build_arch
    rm -rf "$work/unpacked"
    dpkg-deb -x "$work/$name/build/$name/quorvane_${version}_$build_arch.deb" "$work/unpacked"
    mapfile -t options < <(hardening_options "$build_arch")
    hardening_check "${options[@]}" "$work/unpacked/usr/bin/quorvane" ||
        error "hardening-check ${options[*]}"
done

# A used tree: the build output the project's own scripts leave there (a
# configured build folder, a log, dist/ with packages) is no part of the
# source package that dpkg-buildpackage -S makes in it.
used=$work/used/quorvane-$upstream
mkdir -p "$work/used"
cp -a "$work/source/quorvane-$upstream" "$used"
cp "$work/source/$orig" "$work/used/"
(
    cd "$used"
    cmake -S . -B build-test -DBUILD_TESTING=OFF >/dev/null
    scripts/make-packages.sh --out dist --builds build-packages source >/dev/null
    cp "$first" dist/
    mkdir build-logs && echo "a log" >build-logs/build.log
    dpkg-buildpackage -S -us -uc -d >"$work/used.log" 2>&1
) || { tail -30 "$work/used.log"; error "dpkg-buildpackage -S in a used tree failed"; }
held=$(tar -tJf "$work/used/quorvane_$version.debian.tar.xz" | grep -v '^debian/' || true)
[ -z "$held" ] || error "the source package made in a used tree holds: $held"
cmp -s "$work/used/quorvane_$version.debian.tar.xz" "$work/source/quorvane_$version.debian.tar.xz" ||
    error "the source package made in a used tree differs from the one made in a fresh one"
echo "debian-test: dpkg-buildpackage -S in a used tree: the source package leaves its build output out"

# DEB_BUILD_OPTIONS=noopt: -O0, where dpkg-buildflags leaves fortification
# out, which needs optimisation; the build adds none of its own either.
(
    export DEB_BUILD_OPTIONS=noopt DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        LDFLAGS=$(dpkg-buildflags --get LDFLAGS) cmake -S . -B "$work/noopt" -DCMAKE_BUILD_TYPE=None \
        >/dev/null
)
flags=$(cat "$work/noopt/CMakeFiles/quorvane.dir/flags.make")
[[ "$flags" == *" -O0 "* && "$flags" != *_FORTIFY_SOURCE* ]] ||
    error "with DEB_BUILD_OPTIONS=noopt: $(grep CXX_FLAGS "$work/noopt/CMakeFiles/quorvane.dir/flags.make")"
echo "debian-test: DEB_BUILD_OPTIONS=noopt builds at -O0 without fortification"

# lintian, as Debian's archive runs it, on what an upload would hold.
changes=("$work/second/build/second/quorvane_${version}_$arch.changes")
for build_arch in "${compat[@]}"; do
    changes+=("$work/$build_arch/build/$build_arch/quorvane_${version}_$build_arch.changes")
done
findings=$(lintian --pedantic -E -I "${changes[@]}" 2>&1 | grep -v '^running with root privileges') || true
echo "$findings" | sed 's/^/lintian: /'
unexpected=$(grep -E '^[EW]: ' <<<"$findings" | grep -vE "$lintian_accepted" || true)
[ -z "$unexpected" ] || error "lintian: $unexpected"

# autopkgtest: debian/tests against the .deb, installed in the chroot of the
# nocheck build (a buildd chroot with the build's packages, not the tests').
status=0
with_mounts "$work/first" rw net autopkgtest --output-dir "$work/autopkgtest-out" \
    "$second" "$work/second/build/quorvane_$version.dsc" -- chroot "$work/first" \
    >"$work/autopkgtest.log" 2>&1 || status=$?
grep -E '^(report|[a-z0-9-]+) +(PASS|FAIL|SKIP|FLAKY)' "$work/autopkgtest.log" | sed 's/^/autopkgtest: /' || true
[ "$status" -eq 0 ] || { tail -40 "$work/autopkgtest.log"; error "autopkgtest: status $status"; }

# The CPack .deb of this machine: the same files, the same Depends.
scripts/make-packages.sh --out "$work/cpack" --builds "$work/cpack-builds" native >/dev/null
cpack=$work/cpack/quorvane_${upstream}_$arch.deb
diff <(deb_files "$cpack" | sed 's,/changelog\.gz$,/changelog.Debian.gz,') <(deb_files "$second") \
    >"$work/files.diff" ||
    { cat "$work/files.diff"; error "the files of the CPack .deb (<) and the source package's (>) differ"; }
depends_cpack=$(dpkg-deb -f "$cpack" Depends)
depends=$(dpkg-deb -f "$second" Depends)
[ "$depends_cpack" = "$depends" ] ||
    error "Depends: CPack's '$depends_cpack', the source package's '$depends'"
echo "debian-test: $deb holds the CPack .deb's $(deb_files "$second" | wc -l) files, Depends: $depends"
