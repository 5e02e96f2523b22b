#!/usr/bin/env bash
# The Debian source package (debian/), as Debian builds it: in a clean
# buildd chroot of the machine's release, made from the machine's own
# mirrors and kept in the cache (chroot/RELEASE.tar), holding only the
# declared build dependencies, built with dpkg-buildpackage by a user who is
# not root, without network:
#   scripts/debian-test.sh
# - the source package is made from the tree's tracked files;
# - it is built twice, in two folders: once with DEB_BUILD_OPTIONS=nocheck,
#   where the test dependencies are not installed, and once with the tests
#   run (dh_auto_test), /dev/shm read-only as on a buildd; both give the
#   same .deb;
# - lintian --pedantic -E -I on the .changes shows no E: or W: line but
#   initial-upload-closes-no-bugs (a first upload closes no bug);
# - autopkgtest runs debian/tests against the built .deb, installed in the
#   chroot;
# - the .deb installs the same files as this machine's CPack .deb
#   (scripts/make-packages.sh native), with the same Depends.
# Nothing is added to the machine's dpkg architectures or to /boot: the
# chroot is a tarball in the cache, unpacked into build-debian/ for each run,
# and its mounts live in a mount namespace of their own.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib/apt.sh
. scripts/lib/legs.sh
need_leg_packages debian
fail() { echo "debian-test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "a build chroot needs root"
release=$(host_release)
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -S Version)
work=$PWD/build-debian
rm -rf "$work"
mkdir -p "$work"

# The chroot: mmdebstrap's buildd variant of the release, from the machine's
# mirrors, made once and kept; its package lists are brought up to date in
# each run.
tarball=$quorvane_cache/chroot/$release.tar
if [ ! -s "$tarball" ]; then
    mkdir -p "$(dirname "$tarball")"
    release_sources "$release" >"$work/chroot.sources"
    echo "debian-test: making the $release buildd chroot into $tarball"
    # (its format is told by the name's ending)
    mmdebstrap --quiet --variant=buildd "$release" "${tarball%.tar}.new.tar" "$work/chroot.sources"
    mv "${tarball%.tar}.new.tar" "$tarball"
fi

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

# Runs COMMAND... as root in the chroot ROOT (with_mounts ROOT SHM NET).
in_chroot() {
    with_mounts "$1" "$2" "$3" chroot "$1" "${@:4}"
}

# A fresh chroot in build-debian/NAME, its package lists brought up to date.
fresh_chroot() {
    local root=$work/$1
    mkdir -p "$root"
    tar -xf "$tarball" -C "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    in_chroot "$root" rw net apt-get update -qq >/dev/null
}

# The source package: the tree's tracked files, as dpkg-source makes it.
mkdir -p "$work/source/quorvane-$version"
git ls-files -z | xargs -0 cp --parents -t "$work/source/quorvane-$version"
(cd "$work/source" && dpkg-source --build "quorvane-$version" >/dev/null)
echo "debian-test: made $(cd "$work/source" && echo quorvane_"$version".*)"

# Builds the source package in a fresh chroot, build-debian/NAME, in
# /build/NAME, with the build profile PROFILE (nocheck, or none): its build
# dependencies installed, then built by the user builder without network;
# /dev/shm read-only where the tests run.
build() {
    local name=$1 profile=$2 root=$work/$1 shm=rw environment=
    [ -n "$profile" ] || shm=ro
    [ -z "$profile" ] || environment="DEB_BUILD_OPTIONS=$profile DEB_BUILD_PROFILES=$profile"
    fresh_chroot "$name"
    mkdir -p "$root/build/$name"
    cp "$work/source/quorvane_$version.dsc" "$work/source/quorvane_$version.tar.xz" "$root/build/"
    # The user who builds, written in as useradd would (Debian 13's buildd
    # chroot has no useradd).
    echo "builder:x:2000:2000:builder:/build:/bin/sh" >>"$root/etc/passwd"
    echo "builder:x:2000:" >>"$root/etc/group"
    in_chroot "$root" rw net sh -c "cd /build && dpkg-source -x -q quorvane_$version.dsc $name/quorvane-$version &&
        DEBIAN_FRONTEND=noninteractive apt-get build-dep -qq -y ${profile:+-P $profile} \
            ./$name/quorvane-$version >/dev/null && chown -R builder /build/$name" >/dev/null
    local start=$SECONDS
    in_chroot "$root" "$shm" none runuser -u builder -- sh -c \
        "cd /build/$name/quorvane-$version && $environment dpkg-buildpackage -us -uc" \
        >"$work/$name.log" 2>&1 || { tail -60 "$work/$name.log"; fail "the $name build failed"; }
    echo "debian-test: built in /build/$name${profile:+ ($profile)}, without network, in" \
        "$((SECONDS - start)) s"
}
build first nocheck
build second ""
grep -E '^[0-9]+% tests passed|tests passed, ' "$work/second.log" | sed 's/^/debian-test: dh_auto_test: /'
deb=quorvane_${version}_$arch.deb
first=$work/first/build/first/$deb
second=$work/second/build/second/$deb
cmp "$first" "$second" || fail "the two builds give two .debs"
echo "debian-test: both builds give the same $deb"
# Debian's flags taken as they are: no warning of the compiler's, and the
# program as hardened as the CPack one.
! grep -E 'warning:' "$work/second.log" || fail "the build warns"
rm -rf "$work/unpacked"
dpkg-deb -x "$second" "$work/unpacked"
mapfile -t options < <(hardening_options "$arch")
hardening-check "${options[@]}" "$work/unpacked/usr/bin/quorvane" ||
    fail "hardening-check ${options[*]}"

# lintian, as Debian's archive runs it, on what an upload would hold.
changes=$work/second/build/second/quorvane_${version}_$arch.changes
findings=$(lintian --pedantic -E -I "$changes" 2>&1) || true
echo "$findings" | sed 's/^/lintian: /'
unexpected=$(grep -E '^[EW]: ' <<<"$findings" | grep -v ' initial-upload-closes-no-bugs' || true)
[ -z "$unexpected" ] || fail "lintian: $unexpected"

# autopkgtest: debian/tests against the .deb, installed in a fresh chroot.
fresh_chroot autopkgtest
status=0
with_mounts "$work/autopkgtest" rw net autopkgtest --output-dir "$work/autopkgtest-out" \
    "$second" "$work/second/build/quorvane_$version.dsc" -- chroot "$work/autopkgtest" \
    >"$work/autopkgtest.log" 2>&1 || status=$?
grep -E '^(report|[a-z0-9-]+) +(PASS|FAIL|SKIP|FLAKY)' "$work/autopkgtest.log" | sed 's/^/autopkgtest: /' || true
[ "$status" -eq 0 ] || { tail -40 "$work/autopkgtest.log"; fail "autopkgtest: status $status"; }

# The CPack .deb of this machine: the same files, the same Depends.
scripts/make-packages.sh --out "$work/cpack" --builds "$work/cpack-builds" native >/dev/null
cpack=$work/cpack/$deb
diff <(deb_files "$cpack") <(deb_files "$second") >"$work/files.diff" ||
    { cat "$work/files.diff"; fail "the files of the CPack .deb (<) and the source package's (>) differ"; }
depends_cpack=$(dpkg-deb -f "$cpack" Depends)
depends=$(dpkg-deb -f "$second" Depends)
[ "$depends_cpack" = "$depends" ] ||
    fail "Depends: CPack's '$depends_cpack', the source package's '$depends'"
echo "debian-test: $deb holds the CPack .deb's $(deb_files "$second" | wc -l) files, Depends: $depends"
