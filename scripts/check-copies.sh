#!/usr/bin/env bash
# Checks the facts that are written in one place and said again elsewhere,
# and names every file whose copy differs:
# - the report's fixed lines as the Linux build prints them (the banner,
#   with project()'s version and LICENSE's notice, the labels, the lines of
#   its two failures), against the report of README's example, the manual
#   page's list of the lines, its failures and its example, and
#   debian/tests/report, which is run against the build. A text that such a
#   copy holds and the program no longer prints is then looked for in every
#   file of the tree, and each file that still says it is named too (the
#   quotes of doc/testing.md, the tests);
# - the oldest CMake, cmake_minimum_required in CMakeLists.txt, against
#   debian/control's Build-Depends and the documents' "CMake X or later"; a
#   version of a copy that differs is looked for in every file too;
# - the release's maintainer and description (cmake/release-facts.cmake, as
#   the build hands them to CPack) against debian/control's.
#   scripts/check-copies.sh [BUILD]   BUILD: a Linux build folder, whose
#                                     quorvane it builds (build-lint by
#                                     default, configured where it is not)
#   scripts/check-copies.sh --help    this
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
case "${1:-}" in
-*) usage_error "unknown option $1" ;;
esac
. scripts/lib/apt.sh
need_commands cmake=cmake git=git
build=${1:-build-lint}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quorvane >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stale=()               # the files named
declare -A unsaid=()   # a copy's text that the program does not say -> what it says
declare -A named=()    # each FILE:LINE named
declare -A compared=() # each file -> how many of its lines were compared
complain() {           # complain FILE[:LINE] MESSAGE
    [ -z "${named[$1]:-}" ] || return 0
    named[$1]=1
    echo "$script_name: $1: $2" >&2
    stale+=("${1%%:*}")
}

# --- The report's lines, as the program prints them ----------------------
# A full report, the report without an argument and the report on a missing
# file. The values (path, word, times) are taken off the lines whose label
# alone is fixed.
echo sample >"$work/report.txt"
mapfile -t full < <(TZ=UTC "$build/quorvane" "$work/report.txt")
mapfile -t none < <("$build/quorvane")
mapfile -t missing < <("$build/quorvane" "$work/missing")
# The label of a line whose value is a path (the one given), a number or a time.
time_value='[0-9]+\.[0-9]+\.[0-9]+/[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+/[0-9]$'
label_of() { # label_of LINE [PATH]
    local line=$1
    [ -z "${2:-}" ] || [ "${line%"$2"}" = "$line" ] || { echo "${line%"$2"}"; return; }
    sed -E "s#$time_value##; t; s/[0-9]+\$//" <<<"$line"
}
[ ${#full[@]} -ge 9 ] && [ ${#none[@]} -ge 4 ] && [ ${#missing[@]} -ge 5 ] ||
    error "$build/quorvane prints no report"
# Each line of the reports: its text, and whether the whole line is fixed or
# only its label (the line begins with it).
roles=(title notice separator path word header created modified access none missing)
declare -A text=() whole=()
for i in 0 1 2 5; do text[${roles[i]}]=${full[i]} whole[${roles[i]}]=1; done
text[path]=$(label_of "${missing[3]}" "$work/missing")
text[word]=$(label_of "${full[4]}")
for i in 6 7 8; do text[${roles[i]}]=$(label_of "${full[i]}"); done
text[none]=${none[3]} whole[none]=1
text[missing]=${missing[4]} whole[missing]=1
for i in 4 6 7 8; do
    [ "${text[${roles[i]}]}" != "${full[i]}" ] ||
        error "no value found in the report's line $((i + 1)): ${full[i]}"
done
# The reports as sequences of roles, by their number of lines.
declare -A report_of=([9]="title notice separator path word header created modified access"
    [4]="title notice separator none" [5]="title notice separator path missing")

# What a copy's line says against a role: "" where it says the program's
# text, else the text it holds in its place.
differs() { # differs ROLE LINE [PATH]
    local role=$1 line=$2 said
    if [ -n "${whole[$role]:-}" ]; then
        said=$line
    else
        said=$(label_of "$line" "${3:-}")
    fi
    [ "$said" = "${text[$role]}" ] || echo "$said"
}
# check_line FILE:LINE ROLE COPY [PATH]
check_line() {
    local said
    compared[${1%%:*}]=$((${compared[${1%%:*}]:-0} + 1))
    said=$(differs "$2" "$3" "${4:-}")
    [ -n "$said" ] || return 0
    if [ -n "${whole[$2]:-}" ]; then
        complain "$1" "'$3', where the program's $2 line is '${text[$2]}'"
    else
        complain "$1" "'$3', where the program's $2 line begins '${text[$2]}'"
    fi
    unsaid[$said]=${text[$2]}
}
# check_report FILE FIRST-LINE-NUMBER PATH LINE...: a report copied whole.
check_report() {
    local file=$1 at=$2 path=$3 role
    shift 3
    local -a order
    read -r -a order <<<"${report_of[$#]:-}"
    [ ${#order[@]} -gt 0 ] || { complain "$file:$at" "a report of $# lines, which the program never prints"; return; }
    for role in "${order[@]}"; do
        check_line "$file:$at" "$role" "$1" "$path"
        at=$((at + 1))
        shift
    done
}

# README's example: the lines after the command that runs build/quorvane.
readme_runs=0
while IFS=$'\t' read -r at path lines; do
    readme_runs=$((readme_runs + 1))
    IFS=$'\037' read -r -a copy <<<"$lines"
    check_report README.md "$at" "$path" "${copy[@]}"
done < <(awk '/^```/ {if (at) print at "\t" path "\t" lines; at = 0; next}
    at {lines = lines (lines == "" ? "" : "\037") $0}
    /^\$ .*build\/quorvane [^ |]+$/ {at = NR + 1; path = $NF; lines = ""}' README.md)
[ "$readme_runs" -gt 0 ] || complain README.md "no example of build/quorvane's report"

# The manual page, as the build fills it in (the version, the notice): the
# list of the nine lines (DESCRIPTION), the failures, and each example run
# followed by what it prints. A head of the lists is a roff line such as
# `.BI "Created: " time`: its bold text is fixed, its italic a value.
manual=$build/quorvane.1
[ -f "$manual" ] || error "the build has no manual page, $manual"
roff='function plain(s) {
        gsub(/\\-/, "-", s); gsub(/\\\(aq/, "\047", s); gsub(/\\\(dq/, "\"", s)
        gsub(/\\[%&]/, "", s); gsub(/\\e/, "\\", s); return s }
    # The bold text of a head, and "+" after it where an italic value follows.
    function head(line,   macro, args, n, i, c, arg, quoted, bold, out, more) {
        macro = line; sub(/ .*/, "", macro); args = substr(line, length(macro) + 2)
        n = 0; arg = ""; quoted = 0
        for (i = 1; i <= length(args); i++) {
            c = substr(args, i, 1)
            if (c == "\"") { quoted = !quoted; continue }
            if (c == " " && !quoted) { if (arg != "") piece[++n] = arg; arg = ""; continue }
            arg = arg c
        }
        if (arg != "") piece[++n] = arg
        out = ""; more = ""
        for (i = 1; i <= n; i++) {
            if (macro == ".B") bold = 1
            else if (macro == ".I") bold = 0
            else bold = (substr(macro, 2 + (i + 1) % 2, 1) == "B")
            if (bold) out = out (macro == ".B" && i > 1 ? " " : "") piece[i]
            else more = "+"
        }
        return plain(out) more
    }'
manual_runs=0
list=() failures=()
while IFS=$'\t' read -r kind at rest; do
    case $kind in
    line) list+=("$at"$'\t'"$rest") ;;
    failure) failures+=("$at"$'\t'"$rest") ;;
    run)
        manual_runs=$((manual_runs + 1))
        IFS=$'\t' read -r path lines <<<"$rest"
        IFS=$'\037' read -r -a copy <<<"$lines"
        check_report doc/quorvane.1.in "$at" "$path" "${copy[@]}"
        ;;
    esac
done < <(awk "$roff"'
    /^A successful run prints / {section = "line"; next}
    /^Failures are lines of the report:/ {section = "failure"; next}
    section && /^\.PP/ {section = ""}
    section && after_tp {print section "\t" NR "\t" head($0)}
    {after_tp = /^\.TP/}
    /^\.EE/ {if (at && lines != "") print "run\t" at "\t" path "\t" lines; at = 0}
    at && !/^\.EE/ {lines = lines (lines == "" ? "" : "\037") plain($0)}
    /^\$ .*quorvane [^ |]+$/ {at = NR + 1; path = $NF; lines = ""}' "$manual")
[ "$manual_runs" -gt 0 ] || complain doc/quorvane.1.in "no example of the report"
read -r -a order <<<"${report_of[9]}"
if [ ${#list[@]} -ne ${#order[@]} ]; then
    complain doc/quorvane.1.in "${#list[@]} lines in the list of DESCRIPTION, where a report has ${#order[@]}"
else
    for i in "${!order[@]}"; do
        role=${order[i]} at=${list[i]%%$'\t'*} said=${list[i]#*$'\t'}
        compared[doc/quorvane.1.in]=$((${compared[doc/quorvane.1.in]:-0} + 1))
        # An italic head alone (the notice) copies nothing.
        [ "$said" != + ] || continue
        if [ -n "${whole[$role]:-}" ]; then
            [ "$said" = "${text[$role]}" ] ||
                { complain "doc/quorvane.1.in:$at" "'$said', where the program's $role line is '${text[$role]}'"; unsaid[$said]=${text[$role]}; }
        else
            [ "$said" = "${text[$role]}+" ] ||
                { complain "doc/quorvane.1.in:$at" "'${said%+}', where the program's $role line begins '${text[$role]}'"; unsaid[${said%+}]=${text[$role]}; }
        fi
    done
fi
# A failure is one of the report's lines: whole, or a label and its value.
[ ${#failures[@]} -gt 0 ] || complain doc/quorvane.1.in "no failures listed in DESCRIPTION"
for failure in "${failures[@]}"; do
    at=${failure%%$'\t'*} said=${failure#*$'\t'} known=
    compared[doc/quorvane.1.in]=$((${compared[doc/quorvane.1.in]:-0} + 1))
    for role in "${roles[@]}"; do
        [ -n "$(differs "$role" "$said")" ] || known=1
    done
    [ -n "$known" ] ||
        { complain "doc/quorvane.1.in:$at" "'$said', which is no line the program prints"; unsaid[$(label_of "$said")]=; }
done

# The autopkgtest, run against the build: it names each line that differs.
mkdir "$work/autopkgtest"
if ! AUTOPKGTEST_TMP=$work/autopkgtest QUORVANE=$(realpath "$build/quorvane") debian/tests/report \
    >"$work/autopkgtest.out"; then
    grep -v ': ok$' "$work/autopkgtest.out" | sed 's/^/check-copies: debian\/tests\/report: /' >&2
    stale+=(debian/tests/report)
fi
compared[debian/tests/report]=$(grep -c ': ok$' "$work/autopkgtest.out" || true)

# Every file that still says a text the program no longer prints (NEWS is
# the history: it keeps what each release printed). Where the program's text
# holds the old one, a line that says the program's text is not counted.
for said in "${!unsaid[@]}"; do
    old=${said%"${said##*[! ]}"}
    [ -n "$old" ] || continue
    while IFS= read -r hit; do
        complain "${hit%%:*}:$(cut -d: -f2 <<<"$hit")" "'$old' is no longer what the program prints"
    done < <(git grep -I -n -F -e "$old" -- . ':!NEWS' | awk -v old="$old" -v new="${unsaid[$said]}" '
        {line = $0; sub(/^[^:]*:[^:]*:/, "", line)
         if (new != "") while ((i = index(line, new)) > 0) line = substr(line, 1, i - 1) substr(line, i + length(new))
         if (index(line, old) > 0) print}')
done
[ ${#stale[@]} -gt 0 ] ||
    echo "check-copies: the report's lines, as $build/quorvane prints them, the same in" \
        "README.md (${compared[README.md]:-0} lines), doc/quorvane.1.in (${compared[doc/quorvane.1.in]:-0} lines)" \
        "and debian/tests/report (${compared[debian/tests/report]} reports)"

# --- The oldest CMake ------------------------------------------------------
floor=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
[ -n "$floor" ] || error "CMakeLists.txt has no cmake_minimum_required(VERSION ...)"
mapfile -t copies < <(grep -Hno -E 'cmake \(>= [0-9.]+\)' debian/control
    git ls-files -z '*.md' doc/quorvane.1.in | xargs -0 grep -Hno -E 'CMake \(?[0-9][0-9.]* or (later|newer)')
declare -A versions=()
for copy in "${copies[@]}"; do
    version=$(grep -oE '[0-9][0-9.]*[0-9]' <<<"${copy#*:*:}")
    [ "$version" = "$floor" ] ||
        { complain "${copy%:*}" "CMake $version, where CMakeLists.txt's floor is $floor"; versions[$version]=1; }
done
for file in debian/control doc/packaging.md; do
    printf '%s\n' "${copies[@]}" | grep -q "^$file:" ||
        complain "$file" "does not say the oldest CMake ($floor)"
done
for version in "${!versions[@]}"; do
    while IFS= read -r hit; do
        complain "$hit" "says CMake's $version, where CMakeLists.txt's floor is $floor"
    done < <(git grep -I -n -o -P "(?<![0-9.])${version//./\\.}(?![0-9])" -- . ':!NEWS' | cut -d: -f1,2 |
        grep -v -F -x -f <(printf '%s\n' "${copies[@]%:*}"))
done
[ -n "${versions[*]:-}" ] || echo "check-copies: the oldest CMake, $floor, the same in CMakeLists.txt and ${#copies[@]} copies"

# --- The release's maintainer and description ------------------------------
cat >"$work/facts.cmake" <<'EOF'
include(${config})
string(REPLACE "\n" "\n " long "${CPACK_PACKAGE_DESCRIPTION}")
string(REPLACE "\n \n" "\n .\n" long "${long}")
message("Maintainer: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
message("Description: ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${long}")
EOF
cmake -Dconfig="$(realpath "$build/CPackConfig.cmake")" -P "$work/facts.cmake" 2>"$work/release" ||
    { cat "$work/release" >&2; error "the build's CPackConfig.cmake cannot be read"; }
# A field of a control file: its first line and its continuation lines.
field() { awk -v name="$1: " 'index($0, name) == 1 {on = 1; print; next} on && /^[ \t]/ {print; next} {on = 0}' "$2"; }
for name in Maintainer Description; do
    [ "$(field "$name" debian/control)" = "$(field "$name" "$work/release")" ] ||
        complain debian/control "its $name is not cmake/release-facts.cmake's: $(field "$name" "$work/release" | head -1)"
done

if [ ${#stale[@]} -gt 0 ]; then
    error "stale: $(printf '%s\n' "${stale[@]}" | sort -u | tr '\n' ' ')"
fi
echo "check-copies: debian/control's maintainer and description are cmake/release-facts.cmake's"
