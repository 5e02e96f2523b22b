#!/usr/bin/env bash
# The check of leg files (scripts/lib/legs.sh's leg_read) against a table of
# leg files: each broken one is refused with its message, which names the
# file, and nothing of it runs; a right one is read into the leg_* tables.
#   scripts/legs-test.sh
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/legs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
legs_dir=$work/legs # where leg_read and leg_names find the legs
mkdir "$legs_dir"
touch "$legs_dir/build.sh"
ran=$work/ran # what a broken leg file would make, were any of it run
failures=0

# A leg file NAME of the lines given, and the message it is refused with.
refused() {
    local name=$1 expected=$2 errors
    shift 2
    printf '%s\n' "$@" >"$legs_dir/$name.sh"
    if errors=$(leg_read "$name" 2>&1 >/dev/null); then
        echo "FAILED $name: read, not refused"
        failures=$((failures + 1))
    elif [[ "$errors" != *"legs-test.sh: scripts/legs/$name.sh $expected"* ]]; then
        echo "FAILED $name: refused with: $errors (expected: $expected)"
        failures=$((failures + 1))
    elif [ -e "$ran" ]; then
        echo "FAILED $name: refused, but it ran"
        failures=$((failures + 1))
    else
        echo "ok $name: $errors"
    fi
    rm -f "$legs_dir/$name.sh" "$ran"
}

# What the top of a leg file runs, and what it sets or defines besides its own.
leg=('description="a trial"' 'run() { :; }')
refused upper "sets PACKAGES, which a leg does not" "${leg[@]}" 'PACKAGES=(a)'
refused cd 'runs `cd /` at its top' "${leg[@]}" 'cd /'
refused write "runs \`echo > $ran\` at its top" "${leg[@]}" "echo > $ran"
refused exit 'runs `exit 3` at its top' "${leg[@]}" 'exit 3'
refused prefix "runs \`description=x touch $ran\` at its top" "${leg[@]}" "description=x touch $ran"
refused compound "runs \`if true; then touch $ran; fi\` at its top" "${leg[@]}" "if true; then touch $ran; fi"
refused value-command "runs touch in a value, which is no function" "${leg[@]}" \
    "packages=(\$(touch $ran))"
refused value-redirect "runs more than one simple command in a value" "${leg[@]}" \
    "packages=(\$(cross_compilers > $ran))"
refused backquotes "runs \`touch $ran\` in a value" "${leg[@]}" "packages=(\`touch $ran\`)"
refused function "defines helper(), which a leg does not" "${leg[@]}" "helper() { touch $ran; }"
# A function's body that closes it early, and runs what follows at the top:
# the lines read as one function, bash reads more.
refused smuggled "runs \`touch $ran\` at its top" "${leg[@]}" 'prepare() {' "    :; }; touch $ran; {" '    :' '}'
refused expansion 'expands or runs what a leg does not in a value: ${FOO:=x}' "${leg[@]}" 'description=${FOO:=x}'
refused syntax "is no bash script: line 4: syntax error" "${leg[@]}" 'run() {'
refused brace "is no bash script" "${leg[@]}" '}' "touch $ran" 'f() {'
# What it must set, define and need.
refused nodescription "sets no description" 'run() { :; }'
refused norun "defines no run()" 'description="a trial"'
refused twolines "has a description of more than one line" 'description="a' 'b"' 'run() { :; }'
refused self "needs itself" "${leg[@]}" 'needs=(self)'
refused unknown "needs absent, which is no leg" "${leg[@]}" 'needs=(absent)'

# A right one, with every declaration a leg may have.
printf '%s\n' '# shellcheck shell=bash' 'description="a trial"' 'needs=(build)' \
    'packages=(a "${report_table_packages[@]}"' '    $(cross_compilers "${cross_architectures[@]:0:1}"))' \
    'optional_packages=(b)' "prepare() { touch $ran; }" 'run() { echo running; }' >"$legs_dir/right.sh"
if declarations=$(leg_read right) && eval "$declarations" &&
    [ "${leg_description[right]}" = "a trial" ] && [ "${leg_needs[right]}" = build ] &&
    [ "${leg_packages[right]}" = "a ${report_table_packages[*]} $(cross_compilers "${cross_architectures[@]:0:1}")" ] &&
    [ "${leg_optional_packages[right]}" = b ] && [ ! -e "$ran" ] &&
    [ "$(eval "${leg_functions[right]}"; run)" = running ] &&
    (eval "${leg_functions[right]}"; prepare) && [ -e "$ran" ]; then
    echo "ok right: read, and nothing of it run until run() and prepare() are"
else
    echo "FAILED right: ${declarations:-refused}"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || error "$failures failed"
echo "legs-test: every broken leg file refused, naming it; the right one read"
