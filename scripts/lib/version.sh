# shellcheck shell=bash
# The release's version and time stamp, for the scripts: read from where they
# are written, never written here.

version_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The version, as project() in CMakeLists.txt gives it.
project_version() {
    local version
    version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\)[ )].*/\1/p' "$version_top/CMakeLists.txt")
    [ -n "$version" ] || { echo "CMakeLists.txt: project() names no version" >&2; return 1; }
    echo "$version"
}

# The time stamp of a reproducible build, as Debian's tools and
# cmake/source-date-epoch.cmake take it: SOURCE_DATE_EPOCH where it is set,
# else the date of the last entry of debian/changelog.
source_date_epoch() {
    echo "${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$version_top/debian/changelog" -S Timestamp)}"
}
