// The few KERNEL32 calls the report uses, provided on POSIX.
//
// Names, types, field order and special return values are the Windows ones,
// so the code above this layer compiles unchanged against the real platform.
// Only what the report needs is here, and only in the way the report uses it.
#pragma once

#include <cstdint>

using BOOL = int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using HANDLE = void*;
using LPCSTR = const char*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// 100-nanosecond intervals since 1601-01-01 00:00 UTC, low half first.
// A value with its top bit set is not a valid time.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Calendar fields. wDayOfWeek: 0 = Sunday ... 6 = Saturday.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct SECURITY_ATTRIBUTES;
struct TIME_ZONE_INFORMATION;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD FILE_READ_ATTRIBUTES = 0x80;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD OPEN_EXISTING = 3;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Opens an existing file for attribute access only (O_PATH): the contents are
// never read or written, a FIFO never blocks, the access time is left alone.
// Symbolic links are followed. Only access FILE_READ_ATTRIBUTES with
// OPEN_EXISTING is supported; share mode and flags are accepted and ignored.
// While the handle is open, GetFileAttributesA of the same name answers for
// the file it holds, as the name of a file open without delete sharing stays
// its own on Windows; at most 8 handles are open at once.
// Returns INVALID_HANDLE_VALUE for every failure: no such file, a directory,
// access refused on the way, a loop, a name too long or empty, other
// arguments, 8 handles open already.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);

// The attribute word of the named file (links followed): of the file an open
// handle of that name holds, else of the file the name leads to now. It comes
// from the first source that has one: the record of the medium the file is on
// (media/), what Windows clients of a file server
// stored in user.DOSATTRIB, or type, mode and name (see windows_record.h).
// INVALID_FILE_ATTRIBUTES when the file's status cannot be read.
DWORD GetFileAttributesA(LPCSTR name);

// The creation, last-access and last-write times of an open file, in UTC.
// The creation time comes from the first source that has one: the medium's
// record, user.DOSATTRIB, or the birth time or its stand-in (see
// windows_record.h). Any destination may be null.
// A time outside the FILETIME range is delivered with its top bit set. FALSE
// for a handle that is not open, or when the file's status cannot be read.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// Releases a handle from CreateFileA. FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE file);

// UTC calendar fields of a FILETIME, milliseconds truncated.
// FALSE for a FILETIME with its top bit set.
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* utc);

// Local calendar fields of UTC fields in the active zone (the C library's:
// TZ when set, else /etc/localtime, as it read them at the first conversion
// or the last tzset), with that zone's rule for the converted date. Only a null zone record (the
// active zone) is supported. FALSE for a zone record, fields that are not a valid date and time, a
// failed conversion, or a local time outside what a FILETIME holds (1601-01-01 00:00:00.000 ..
// 30828-09-14 02:48:05.477), as on Windows.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local);
