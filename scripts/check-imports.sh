#!/usr/bin/env bash
# Checks that quorvane.exe is a console program for the processor named
# (x86: 32-bit, the default; amd64: 64-bit x86-64) that imports only
# KERNEL32.dll and msvcrt.dll, so that it runs on a bare Windows machine, and
# that it asks for address space layout randomisation and data execution
# prevention.
#   scripts/check-imports.sh quorvane.exe [x86|amd64]
set -euo pipefail
exe=${1:?usage: check-imports.sh quorvane.exe [x86|amd64]}
processor=${2:-x86}
headers=$(objdump -p "$exe")
fail() { echo "$exe: $*" >&2; exit 1; }
case "$processor" in
x86) format=pei-i386 magic='^Magic[[:space:]]+010b' what="a 32-bit x86 program (PE32)" ;;
amd64) format=pei-x86-64 magic='^Magic[[:space:]]+020b' what="a 64-bit x86-64 program (PE32+)" ;;
*) fail "no processor '$processor' (x86 or amd64)" ;;
esac
grep -q "file format $format\$" <<<"$headers" || fail "not $what"
grep -qE "$magic" <<<"$headers" || fail "not $what"
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "not a console program"
grep -q '^[[:space:]]*DYNAMIC_BASE$' <<<"$headers" || fail "no ASLR (DYNAMIC_BASE)"
grep -q '^[[:space:]]*NX_COMPAT$' <<<"$headers" || fail "no DEP (NX_COMPAT)"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "imports: $imports"
echo "$exe: $format console program, ASLR and DEP, imports $imports"
