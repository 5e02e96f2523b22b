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

# The newest release of NEWS, as cmake/release-history.cmake reads it: its
# date (YYYY-MM-DD) and its time stamp, that date's midnight UTC in seconds
# since 1970, which everything made of the release carries. The environment's
# SOURCE_DATE_EPOCH plays no part: the release's packages are its bytes.
release_date() {
    release_history_field 2
}
release_epoch() {
    release_history_field 3
}
release_history_field() {
    local facts
    facts=$(cmake -P "$version_top/cmake/release-history.cmake") || return 1
    [ "${facts%% *}" = "$(project_version)" ] ||
        { echo "NEWS: the newest release is not project()'s version: $facts" >&2; return 1; }
    cut -d ' ' -f "$1" <<<"$facts"
}
