# Installs the Debian packages named as arguments that are missing.
# Sourced by the build and test scripts. A missing package that cannot be
# installed (not root, no package source) ends the calling script with a
# message naming it: nothing is skipped silently.

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

need_packages() {
    local missing=()
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages: ${missing[*]} (install them as root: apt-get install ${missing[*]})" >&2
        exit 1
    fi
    # Another architecture's package (multiarch): that architecture first.
    for package in "${missing[@]}"; do
        case "$package" in
        *:*)
            arch=${package##*:}
            dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch" ;;
        esac
    done
    echo "installing: ${missing[*]}"
    apt-get update -qq
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; then
        echo "cannot install Debian packages: ${missing[*]}" >&2
        exit 1
    fi
}
