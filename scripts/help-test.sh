#!/usr/bin/env bash
# Every script of scripts/ answers --help with its usage and does nothing
# else. Each runs from a copy of the files of this tree (those git tracks or
# would), from another folder, with HOME and TMPDIR of their own and a PATH
# that holds only its shell and dirname (what the prologue,
# scripts/lib/prologue.sh, runs): `SCRIPT --help` must end with status 0,
# print a usage that names scripts/NAME on standard output and nothing on
# standard error, and leave every file of the copy, HOME and TMPDIR as it
# was (a script that goes on to build, fetch or install fails for want of
# its commands, or leaves a file).
#   scripts/help-test.sh
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree" "$work/bin" "$work/home" "$work/tmp" "$work/elsewhere"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/tree"
for command in bash sh dirname; do
    ln -s "$(command -v "$command")" "$work/bin/$command"
done
files() { find "$work"/tree "$work"/bin "$work"/home "$work"/tmp "$work"/elsewhere -printf '%p %y %s %T@\n' | LC_ALL=C sort; }

failures=0 checked=0
for script in "$work"/tree/scripts/*.sh; do
    name=${script##*/}
    case "$(head -1 "$script")" in
    '#!/bin/sh') shell='sh' ;;
    *) shell=bash ;;
    esac
    before=$(files)
    status=0
    (cd "$work/elsewhere" && env -i PATH="$work/bin" HOME="$work/home" TMPDIR="$work/tmp" \
        "$shell" "$script" --help >"$work/out" 2>"$work/err") || status=$?
    out=$(<"$work/out") err=$(<"$work/err")
    rm "$work/out" "$work/err"
    fault=
    if [ "$status" -ne 0 ]; then
        fault="status $status"
    elif ! grep -q "scripts/$name" <<<"$out"; then
        fault="no usage naming scripts/$name on standard output"
    elif [ -n "$err" ]; then
        fault="standard error not empty"
    elif [ "$(files)" != "$before" ]; then
        fault="it changed files: $(diff <(echo "$before") <(files) | grep '^[<>]' | head -5 | paste -sd ' ' || true)"
    fi
    checked=$((checked + 1))
    if [ -n "$fault" ]; then
        echo "FAILED $name --help: $fault${err:+; standard error: $(head -3 <<<"$err" | paste -sd ' ')}"
        failures=$((failures + 1))
    else
        echo "ok $name --help: $(grep -c '' <<<"$out") lines of usage"
    fi
done
[ "$failures" -eq 0 ] || error "$failures of $checked scripts do more than answer --help"
echo "help-test: each of the $checked scripts answers --help with its usage, and does nothing else"
