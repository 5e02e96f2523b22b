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

# The commands that install the packages named, as root, in order.
install_commands() {
    local arch
    for arch in $(new_architectures "$@"); do
        echo "dpkg --add-architecture $arch"
    done
    echo "apt-get update"
    echo "apt-get install $*"
}

# apt-get, waiting while another apt (unattended-upgrades, say) holds the
# package manager's lock, and saying so. Its errors are shown when it fails.
apt_get() {
    local errors said= deadline=$((SECONDS + 1800))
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

# Installs the packages named that are missing; as another user than root,
# names them all with the commands that install them, and stops.
need_packages() {
    local missing arch
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        {
            echo "missing Debian packages: ${missing[*]}"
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
    if ! apt_get update -qq ||
        ! DEBIAN_FRONTEND=noninteractive apt_get install -y -qq "${missing[@]}" >/dev/null; then
        echo "cannot install Debian packages: ${missing[*]}" >&2
        exit 1
    fi
}

# ---------------------------------------------------------------------------
# Fetching without installing: a private apt state in the cache, with its own
# lists of Debian 12's suites for every release architecture, so that another
# architecture's package or a kernel is fetched without adding anything to
# dpkg or to the machine's sources. (Only Wine's wine32:i386 needs i386 added
# for real.)

private_apt_architectures=(amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x)

# Runs the apt command given (apt_get, apt-cache) on the private state.
private_apt() {
    local command=$1 state=$quorvane_cache/apt options=()
    shift
    options+=(-o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
    options+=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/parts")
    options+=(-o "Dir::Etc::Preferences=$state/preferences" -o "Dir::Etc::PreferencesParts=$state/parts")
    options+=(-o "Dir::State::status=$state/status" -o APT::Sandbox::User=root)
    # The lists kept as fetched, compressed, and no binary caches of them:
    # a tenth of the room, for a few seconds more per call.
    options+=(-o Acquire::GzipIndexes=true -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
    options+=(-o "APT::Architecture=amd64")
    local arch
    for arch in "${private_apt_architectures[@]}"; do
        options+=(-o "APT::Architectures::=$arch")
    done
    "$command" "${options[@]}" "$@"
}

# Brings the private lists up to date, at most every six hours; lists that
# cannot be brought up to date (no network) are used as they are.
private_apt_update() {
    local state=$quorvane_cache/apt keys=/usr/share/keyrings/debian-archive-keyring.gpg
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"
    touch "$state/status" "$state/preferences"
    cat >"$state/sources.list" <<EOF
deb [signed-by=$keys] http://deb.debian.org/debian bookworm main
deb [signed-by=$keys] http://deb.debian.org/debian bookworm-updates main
deb [signed-by=$keys] http://deb.debian.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=$keys] http://deb.debian.org/debian bookworm-backports contrib
EOF
    [ -z "$(find "$state" -maxdepth 1 -name updated -mmin -360 -print -quit)" ] || return 0
    echo "updating the package lists of the cache ($state)" >&2
    if private_apt apt_get update -qq >/dev/null; then
        touch "$state/updated"
    else
        [ -n "$(find "$state/lists" -maxdepth 1 -name '*_Packages*' -print -quit)" ]
    fi
}

# Fetches the packages named (name or name:arch) from the private lists into
# the folder given, as their .deb files.
private_apt_download() {
    local into=$1
    shift
    mkdir -p "$into"
    (cd "$into" && private_apt apt_get download -qq "$@" >/dev/null)
}

# What COMMAND... prints, kept in FILE until the private lists change: the
# lists are slow to ask.
private_apt_answer() {
    local file=$1
    shift
    if [ ! -s "$file" ] || [ -n "$(find "$quorvane_cache/apt/lists" -maxdepth 1 \
        -name '*_Packages*' -newer "$file" -print -quit)" ]; then
        mkdir -p "$(dirname "$file")"
        "$@" >"$file.new" && [ -s "$file.new" ] || { rm -f "$file.new"; return 1; }
        mv "$file.new" "$file"
    fi
    cat "$file"
}
