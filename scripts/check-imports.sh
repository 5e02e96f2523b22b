#!/usr/bin/env bash
# Checks that quorvane.exe is a 32-bit x86 console program that imports only
# KERNEL32.dll and msvcrt.dll, so that it runs on a bare Windows machine, and
# that it asks for address space layout randomisation and data execution
# prevention.
set -euo pipefail
exe=${1:?usage: check-imports.sh quorvane.exe}
headers=$(objdump -p "$exe")
fail() { echo "$exe: $*" >&2; exit 1; }
grep -q 'file format pei-i386' <<<"$headers" || fail "not a 32-bit x86 program"
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "not a console program"
grep -q '^[[:space:]]*DYNAMIC_BASE$' <<<"$headers" || fail "no ASLR (DYNAMIC_BASE)"
grep -q '^[[:space:]]*NX_COMPAT$' <<<"$headers" || fail "no DEP (NX_COMPAT)"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "imports: $imports"
echo "$exe: pei-i386 console program, ASLR and DEP, imports $imports"
