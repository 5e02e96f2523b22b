# shellcheck shell=bash
# Debian packages: the ones the scripts need installed, and the ones they
# only fetch and unpack into the project's cache (another architecture's C
# library, the virtual machine's kernel), which changes nothing the machine
# runs or boots. Sourced by the build and test scripts.
#
# A missing package that cannot be installed (not root, no package source)
# ends the calling script with a message naming it and the commands that
# install it: nothing is skipped silently.

# Kept between runs and clones: fetched packages and what is made of them.
quorvane_cache=${QUORVANE_CACHE:-${XDG_CACHE_HOME:-${HOME:-$(cd ~ && pwd)}/.cache}/quorvane}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The packages named that are not installed, each once, in the order given.
missing_packages() {
    local package
    local -A seen=()
    for package in "$@"; do
        [ -z "${seen[$package]:-}" ] || continue
        seen[$package]=1
        installed "$package" || echo "$package"
    done
}

# The files a .deb installs (not its folders), one a line, sorted.
deb_files() {
    dpkg-deb -c "$1" | awk '$NF !~ /\/$/ {print $NF}' | sort
}

# lintian's tags that Debian's build of the source package carries
# knowingly, as a grep -E pattern of its lines: a first upload closes no bug
# (initial-upload-closes-no-bugs), as there is none to close of a package
# Debian does not have yet. The release's own .debs carry none.
# shellcheck disable=SC2034 # for the scripts that source this
lintian_accepted=' initial-upload-closes-no-bugs( |$)'

# The foreign architectures that the packages named (name:arch) need and dpkg
# does not have yet, each once.
new_architectures() {
    local package
    local -A seen=()
    for package in "$@"; do
        case "$package" in *:*) ;; *) continue ;; esac
        local arch=${package##*:}
        [ -z "${seen[$arch]:-}" ] || continue
        seen[$arch]=1
        [ "$arch" = "$(dpkg --print-architecture)" ] && continue
        dpkg --print-foreign-architectures | grep -qx "$arch" || echo "$arch"
    done
}

# The commands that install the packages named, as root, in order: without
# what they recommend (a mail server, systemd where it is not there, each
# with its services), which nothing here runs; what a leg does need is
# named in its file.
install_commands() {
    local arch
    for arch in $(new_architectures "$@"); do
        echo "dpkg --add-architecture $arch"
    done
    echo "apt-get update"
    echo "apt-get install --no-install-recommends $*"
}

# apt-get, waiting while another apt (unattended-upgrades, say) holds the
# package manager's lock, and saying so. Its errors are shown when it fails.
apt_get() {
    local errors said='' deadline=$((SECONDS + 1800))
    errors=$(mktemp)
    while ! apt-get "$@" 2>"$errors"; do
        if grep -qE 'Could not get lock|Unable to (lock|acquire)' "$errors" &&
            [ "$SECONDS" -lt "$deadline" ]; then
            [ -n "$said" ] || echo "waiting for the package manager: another apt holds its lock" \
                "($(grep -om1 'held by process [0-9]* ([^)]*)' "$errors" || echo "held"))" >&2
            said=1
            sleep 5
            continue
        fi
        cat "$errors" >&2
        rm -f "$errors"
        return 1
    done
    rm -f "$errors"
}

# The packages named that the package lists know no version of to install,
# each with the rows of the tables that name it, on one line. Where there
# are no lists yet, or the package's architecture is not yet dpkg's, the
# lists cannot tell.
unknown_packages() {
    local lists package named known native
    eval "$(apt-config shell lists Dir::State::Lists/d)"
    compgen -G "${lists}*_Packages*" >/dev/null || return 0
    native=$(dpkg --print-architecture)
    known=" $(apt-cache policy "$@" 2>/dev/null | awk '/^[^ ]/ { name = $1; sub(/:$/, "", name) }
        $1 == "Candidate:" && $2 != "(none)" { printf "%s ", name }') "
    for package in "$@"; do
        package=${package%:"$native"}
        [[ "$known" != *" $package "* ]] || continue
        [[ "$package" != *:* ]] || [ -z "$(new_architectures "$package")" ] || continue
        named=$(table_cells_naming "$package" | paste -sd ';' | sed 's/;/; /g')
        echo "no Debian package $package in this machine's package lists${named:+: $named}"
    done
}

# The packages that hold what is missing of what a script runs, each once:
# COMMAND=PACKAGE for a command, PACKAGE alone for a package that is no
# command (a library, the zone files).
missing_commands() {
    local need
    for need in "$@"; do
        case "$need" in
        *=*) PATH=$PATH:/usr/sbin:/sbin command -v "${need%%=*}" >/dev/null || echo "${need#*=}" ;;
        *) installed "$need" || echo "$need" ;;
        esac
    done | awk '!seen[$0]++'
}

# For a script that runs by itself what a leg runs (scripts/test.sh installs
# the leg's packages): where something it runs is missing (missing_commands'
# arguments), it stops with a message that names the packages and the
# commands that install them. It installs nothing.
need_commands() {
    local missing
    mapfile -t missing < <(missing_commands "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    {
        echo "${0##*/}: missing Debian packages: ${missing[*]}"
        echo "install them as root with:"
        install_commands "${missing[@]}" | sed 's/^/    /'
    } >&2
    exit 1
}

# Installs the packages named that are missing (install_commands': without
# what they recommend); as another user than root, names them all with the
# commands that install them, and stops. One that
# the package lists do not know is named, with the rows that name it.
need_packages() {
    local missing arch
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        {
            echo "missing Debian packages: ${missing[*]}"
            unknown_packages "${missing[@]}"
            echo "install them as root with:"
            install_commands "${missing[@]}" | sed 's/^/    /'
        } >&2
        exit 1
    fi
    for arch in $(new_architectures "${missing[@]}"); do
        echo "adding the architecture $arch to dpkg (for ${missing[*]})"
        dpkg --add-architecture "$arch"
    done
    echo "installing: ${missing[*]}"
    apt_get update -qq || { echo "cannot install Debian packages: ${missing[*]}" >&2; exit 1; }
    local unknown
    unknown=$(unknown_packages "${missing[@]}")
    [ -z "$unknown" ] || { echo "$unknown" >&2; exit 1; }
    if ! DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null; then
        echo "cannot install Debian packages: ${missing[*]}" >&2
        exit 1
    fi
}

# ---------------------------------------------------------------------------
# Fetching without installing: a private apt state in the cache for each
# Debian release, with package lists of its own, so that another
# architecture's package or a kernel is fetched without adding anything to
# dpkg or to the machine's sources. (Only Wine's wine32:i386 needs i386 added
# for real.) The lists are fetched from the mirrors the machine's own apt
# sources name: a machine that reaches Debian through a mirror or proxy of
# its own fetches through it.

apt_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The tables that the private states are made from, read where a state is
# first made or asked, not where this file is sourced.
private_tables() {
    # shellcheck source=scripts/lib/releases.sh
    declare -F release_field >/dev/null || . "$apt_lib/releases.sh"
    # shellcheck source=scripts/lib/architectures.sh
    declare -F oldest_release_of >/dev/null || . "$apt_lib/architectures.sh"
}

# The machine's binary package sources: URI, suite, signed-by, tab-separated.
machine_sources() {
    local list parts files=()
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    [ ! -f "$list" ] || files+=("$list")
    files+=("$parts"*.list "$parts"*.sources)
    local file existing=()
    for file in "${files[@]}"; do
        [ -f "$file" ] && existing+=("$file")
    done
    [ ${#existing[@]} -eq 0 ] || awk -f "$(dirname "${BASH_SOURCE[0]}")/apt-sources.awk" "${existing[@]}"
}

# The mirror the machine's sources name for its release's archive or its
# security archive (ROLE: archive, security): its URI and signed-by value,
# tab-separated. A machine whose sources name no security archive (as
# debootstrap leaves it) is given its archive's sibling, as Debian's mirrors
# lay them out (.../debian, .../debian-security).
machine_mirror() {
    local codename suites suite uri listed signed sources
    private_tables
    codename=$(machine_codename)
    case "$1" in
    archive) suites="$codename $codename-updates testing unstable sid" ;;
    security) suites="$codename-security $codename/updates" ;;
    esac
    sources=$(machine_sources)
    for suite in $suites; do
        while IFS=$'\t' read -r uri listed signed; do
            [ "$listed" = "$suite" ] && { printf '%s\t%s\n' "$uri" "$signed"; return 0; }
        done <<<"$sources"
    done
    if [ "$1" = security ] && IFS=$'\t' read -r uri signed < <(machine_mirror archive); then
        case "${uri%/}" in
        */debian) printf '%s\t%s\n' "${uri%/}-security" "$signed"; return 0 ;;
        esac
    fi
    echo "the machine's apt sources name no Debian $1 for '$codename'" >&2
    return 1
}

# The architectures whose lists the release's private state holds: those it
# is the oldest release of, and this machine's own where it is the
# machine's release (its kernel and OpenZFS).
state_architectures() {
    local arch architectures=()
    private_tables
    for arch in "${all_architectures[@]}"; do
        [ "$(oldest_release_of "$arch")" = "$1" ] && architectures+=("$arch")
    done
    local native
    native=$(dpkg --print-architecture)
    if [ "$1" = "$(host_release)" ] && [[ " ${architectures[*]} " != *" $native "* ]]; then
        architectures+=("$native")
    fi
    echo "${architectures[*]}"
}

# One deb822 stanza: TYPES URI SIGNED-BY SUITES COMPONENTS [ARCHITECTURES]
# (a Signed-By of several lines has its line ends as \037, as
# apt-sources.awk gives it).
sources_stanza() {
    echo "Types: $1"
    echo "URIs: $2"
    echo "Suites: $4"
    echo "Components: $5"
    [ -z "${6:-}" ] || echo "Architectures: $6"
    [ -z "$3" ] || echo "Signed-By: $3" | tr '\037' '\n'
    echo
}

# The release's main suites (and their updates and security suites) from the
# machine's mirrors, as deb822 sources: what a chroot of the release installs
# from.
release_sources() {
    local release=$1 archive archive_keys security security_keys
    IFS=$'\t' read -r archive archive_keys < <(machine_mirror archive) || return 1
    IFS=$'\t' read -r security security_keys < <(machine_mirror security) || return 1
    sources_stanza deb "$archive" "$archive_keys" "$release $release-updates" main
    sources_stanza deb "$security" "$security_keys" "$release-security" main
}

# The private state's sources (deb822), for the release given: its suites
# from the machine's mirrors, main for the state's architectures, and where
# it is the machine's release the suites that hold its OpenZFS (contrib).
# Source packages too (deb-src) once they were asked for (private_apt_update
# --sources).
private_sources() {
    local release=$1 types=deb archive archive_keys security security_keys
    private_tables
    IFS=$'\t' read -r archive archive_keys < <(machine_mirror archive) || return 1
    IFS=$'\t' read -r security security_keys < <(machine_mirror security) || return 1
    [ ! -f "$quorvane_cache/apt/$release/source-packages" ] || types="deb deb-src"
    local architectures suite
    architectures=$(state_architectures "$release")
    sources_stanza "$types" "$archive" "$archive_keys" "$release $release-updates" main \
        "$architectures"
    sources_stanza "$types" "$security" "$security_keys" "$release-security" main "$architectures"
    if [ "$release" = "$(host_release)" ]; then
        for suite in $(release_field "$release" zfs_suites); do
            case "$suite" in
            *-security) sources_stanza "$types" "$security" "$security_keys" "$suite" contrib amd64 ;;
            *) sources_stanza "$types" "$archive" "$archive_keys" "$suite" contrib amd64 ;;
            esac
        done
    fi
}

# Runs the apt command given (apt_get, apt-cache) on the release's private state.
private_apt() {
    local release=$1 command=$2 state=$quorvane_cache/apt/$1 options=()
    shift 2
    options+=(-o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
    options+=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/parts")
    options+=(-o "Dir::Etc::Preferences=$state/preferences" -o "Dir::Etc::PreferencesParts=$state/parts")
    options+=(-o "Dir::State::status=$state/status" -o APT::Sandbox::User=root)
    # The lists kept as fetched, compressed, and no binary caches of them:
    # a tenth of the room, for a few seconds more per call.
    options+=(-o Acquire::GzipIndexes=true -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
    options+=(-o "APT::Architecture=$(dpkg --print-architecture)")
    local arch
    for arch in $(state_architectures "$release"); do
        options+=(-o "APT::Architectures::=$arch")
    done
    "$command" "${options[@]}" "$@"
}

# Brings the release's private lists up to date: when the sources they were
# made from have changed (the machine's mirrors, say), else at most every six
# hours. Lists that cannot be brought up to date (no network) are used as
# they are. --sources: the lists of source packages too, from then on.
private_apt_update() {
    local release=$1 state=$quorvane_cache/apt/$1
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"
    touch "$state/status" "$state/preferences" "$state/sources.list"
    [ "${2:-}" != --sources ] || touch "$state/source-packages"
    local sources=$state/parts/quorvane.sources
    private_sources "$release" >"$sources.new" || { rm -f "$sources.new"; return 1; }
    mv "$sources.new" "$sources"
    if cmp -s "$sources" "$state/fetched.sources" &&
        [ -n "$(find "$state" -maxdepth 1 -name updated -mmin -360 -print -quit)" ]; then
        return 0
    fi
    echo "updating the package lists of the cache ($state)" >&2
    if private_apt "$release" apt_get update -qq >/dev/null; then
        cp "$sources" "$state/fetched.sources"
        touch "$state/updated"
    else
        [ -n "$(find "$state/lists" -maxdepth 1 -name '*_Packages*' -print -quit)" ]
    fi
}

# Fetches the packages named (name or name:arch) from the release's private
# lists into the folder given, as their .deb files.
private_apt_download() {
    local release=$1 into=$2
    shift 2
    mkdir -p "$into"
    (cd "$into" && private_apt "$release" apt_get download -qq "$@" >/dev/null)
}

# What COMMAND... prints, kept in FILE until the release's private lists
# change: the lists are slow to ask.
private_apt_answer() {
    local release=$1 file=$2
    shift 2
    if [ ! -s "$file" ] || [ -n "$(find "$quorvane_cache/apt/$release/lists" -maxdepth 1 \
        -name '*_Packages*' -newer "$file" -print -quit)" ]; then
        mkdir -p "$(dirname "$file")"
        "$@" >"$file.new" && [ -s "$file.new" ] || { rm -f "$file.new"; return 1; }
        mv "$file.new" "$file"
    fi
    cat "$file"
}

# One program of a package whose dependencies the machine does not need for
# it: the release's package for this machine's architecture, fetched and
# unpacked into the cache (unpacked/PACKAGE/VERSION), not installed. Prints
# the folder of the newest fetched, fetching it where there is none:
#   unpacked_package PACKAGE
# Before the legs start (one at a time), `fetch_unpacked_package PACKAGE`
# brings it up to the release's newest.
unpacked_package() {
    local ready
    ready=$(ls -d "$quorvane_cache/unpacked/$1"/*/ready 2>/dev/null | sort -V | tail -1)
    if [ -n "$ready" ]; then
        dirname "$ready"
    else
        fetch_unpacked_package "$1"
    fi
}
fetch_unpacked_package() {
    local package=$1 release version dir
    private_tables
    release=$(host_release)
    private_apt_update "$release" || true
    version=$(private_apt "$release" apt-cache policy "$package" 2>/dev/null |
        sed -n 's/^ *Candidate: //p')
    [ -n "$version" ] && [ "$version" != "(none)" ] ||
        { echo "no Debian package $package in the cache's lists of $release" >&2; return 1; }
    dir=$quorvane_cache/unpacked/$package/${version//:/_}
    if [ ! -f "$dir/ready" ]; then
        unpack_into_cache "$release" "$dir" "$package=$version" || return 1
        touch "$dir/ready"
    fi
    echo "$dir"
}
# RELEASE's package named (NAME or NAME=VERSION) fetched and unpacked into
# the cache folder DIR, made anew; the caller marks it ready once it is whole.
#   unpack_into_cache RELEASE DIR PACKAGE
unpack_into_cache() {
    local release=$1 dir=$2 package=$3
    echo "fetching $package into $dir" >&2
    rm -rf "$dir" "$dir.fetch"
    private_apt_download "$release" "$dir.fetch" "$package" >&2 || return 1
    mkdir -p "$dir"
    # Into the cache only: unpacked into /, its ./lib would replace the
    # machine's /lib link.
    dpkg-deb -x "$dir.fetch"/*.deb "$dir"
    rm -rf "$dir.fetch"
}
