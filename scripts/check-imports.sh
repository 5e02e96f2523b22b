#!/usr/bin/env bash
# Checks that quorvane.exe is a console program of the Windows build named (a
# row of scripts/windows.txt; the first row's by default): its format, and a
# header that asks for no newer subsystem version than the oldest Windows the
# build is for (the row's subsystem), which is Windows XP or later; it
# imports only KERNEL32.dll and msvcrt.dll, so that it runs on a bare Windows
# machine, and of them only the functions below, each of which those Windows
# versions have; and it asks for address space layout randomisation and data
# execution prevention.
#   scripts/check-imports.sh quorvane.exe [TARGET]
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/tables.sh
[ $# -gt 0 ] || usage_error "no quorvane.exe named"
exe=$1
target=${2:-$(table_keys windows | head -1)}
headers=$(objdump -p "$exe")

# The functions the builds may import: the start-up code of mingw-w64's C
# run-time and the program's own calls, each in Windows XP's KERNEL32.dll and
# msvcrt.dll (64-bit: XP x64's). A new import is added here once it is known
# to be there too; one that is not makes the program fail to start there.
allowed=(
    KERNEL32.dll:CloseHandle KERNEL32.dll:CreateFileA KERNEL32.dll:DeleteCriticalSection
    KERNEL32.dll:EnterCriticalSection KERNEL32.dll:FileTimeToSystemTime KERNEL32.dll:FreeLibrary
    KERNEL32.dll:GetConsoleMode KERNEL32.dll:GetFileAttributesA KERNEL32.dll:GetFileTime
    KERNEL32.dll:GetLastError KERNEL32.dll:GetModuleHandleA KERNEL32.dll:GetProcAddress
    KERNEL32.dll:GetStartupInfoA KERNEL32.dll:GetStdHandle KERNEL32.dll:InitializeCriticalSection
    KERNEL32.dll:LeaveCriticalSection KERNEL32.dll:LoadLibraryA KERNEL32.dll:MultiByteToWideChar
    KERNEL32.dll:SetUnhandledExceptionFilter KERNEL32.dll:Sleep
    KERNEL32.dll:SystemTimeToTzSpecificLocalTime KERNEL32.dll:TlsGetValue
    KERNEL32.dll:VirtualProtect KERNEL32.dll:VirtualQuery KERNEL32.dll:WriteConsoleW
    KERNEL32.dll:__C_specific_handler
    msvcrt.dll:__getmainargs msvcrt.dll:__initenv msvcrt.dll:__iob_func msvcrt.dll:__p__acmdln
    msvcrt.dll:__p__commode msvcrt.dll:__p__fmode msvcrt.dll:__set_app_type
    msvcrt.dll:__setusermatherr msvcrt.dll:_acmdln msvcrt.dll:_amsg_exit msvcrt.dll:_cexit
    msvcrt.dll:_commode msvcrt.dll:_fmode msvcrt.dll:_initterm msvcrt.dll:_iob msvcrt.dll:_onexit
    msvcrt.dll:abort msvcrt.dll:calloc msvcrt.dll:exit msvcrt.dll:fflush msvcrt.dll:fprintf
    msvcrt.dll:fputc msvcrt.dll:free msvcrt.dll:fwrite msvcrt.dll:malloc msvcrt.dll:memcpy
    msvcrt.dll:signal msvcrt.dll:strlen msvcrt.dll:strncmp msvcrt.dll:vfprintf
)

format=$(table_field windows "$target" format) && pe=$(table_field windows "$target" pe) &&
    oldest=$(table_field windows "$target" subsystem) ||
    error "$exe: no Windows build '$target' in scripts/windows.txt ($(table_keys windows | paste -sd ' '))"
case "$pe" in
PE32) magic=010b ;;
PE32+) magic=020b ;;
*) error "$exe: scripts/windows.txt: $target's pe is '$pe', not PE32 or PE32+" ;;
esac
grep -q "file format $format\$" <<<"$headers" || error "$exe: not a $format program"
grep -qE "^Magic[[:space:]]+$magic" <<<"$headers" || error "$exe: not a $pe program (Magic $magic)"
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || error "$exe: not a console program"
grep -q '^[[:space:]]*DYNAMIC_BASE$' <<<"$headers" || error "$exe: no ASLR (DYNAMIC_BASE)"
grep -q '^[[:space:]]*NX_COMPAT$' <<<"$headers" || error "$exe: no DEP (NX_COMPAT)"
subsystem=$(awk '$1 == "MajorSubsystemVersion" {major = $2} $1 == "MinorSubsystemVersion" {minor = $2}
    END {print major "." minor}' <<<"$headers")
awk -v asked="$subsystem" -v oldest="$oldest" 'BEGIN {
        split(asked, a, "."); split(oldest, o, ".")
        exit !(a[1] < o[1] || (a[1] == o[1] && a[2] <= o[2])) }' ||
    error "$exe: asks for subsystem version $subsystem, newer than $oldest"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || error "$exe: imports: $imports"
functions=$(awk '/DLL Name:/ {dll = $3; next} /^$/ {dll = ""} dll && $1 ~ /^[0-9a-f]+$/ {print dll ":" $NF}' \
    <<<"$headers" | sort)
[ -n "$functions" ] || error "$exe: no imported function read from objdump -p"
unlisted=$(comm -23 <(echo "$functions") <(printf '%s\n' "${allowed[@]}" | sort) | tr '\n' ' ')
[ -z "$unlisted" ] || error "$exe: imports functions that are not known to be in Windows XP: $unlisted"
echo "$exe: $format console program for subsystem $subsystem, ASLR and DEP," \
    "$(wc -l <<<"$functions") functions of ${imports% }, each in Windows XP"
