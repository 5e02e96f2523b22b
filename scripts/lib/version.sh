# shellcheck shell=bash
# The release's version and time stamp, for the scripts: read from where they
# are written, never written here.

# The version, as project() in CMakeLists.txt gives it.
project_version() {
    local top version
    top=$(dirname "${BASH_SOURCE[0]}")/../..
    version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\)[ )].*/\1/p' "$top/CMakeLists.txt")
    [ -n "$version" ] || { echo "CMakeLists.txt: project() names no version" >&2; return 1; }
    echo "$version"
}

# The time stamp of a reproducible build, as Debian's tools and
# cmake/source-date-epoch.cmake take it: SOURCE_DATE_EPOCH where it is set,
# else the date of the last entry of debian/changelog.
source_date_epoch() {
    local top
    top=$(dirname "${BASH_SOURCE[0]}")/../..
    echo "${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$top/debian/changelog" -S Timestamp)}"
}
