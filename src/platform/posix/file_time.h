// Unix time stamps as FILETIME.
#pragma once

#include <cstdint>
#include <sys/stat.h>

#include "kernel32.h"

// The FILETIME of a Unix time: (seconds + 11644473600) x 10^7 + nanoseconds / 100,
// truncated. `nanoseconds` is 0..999,999,999, also before 1970. A time outside
// 1601-01-01 00:00:00 .. 30828-09-14 02:48:05.4775807 UTC comes back with the
// top bit set (0x8000000000000000), so that its calendar conversion fails
// rather than showing a clamped, wrong date.
FILETIME fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);

// The file's creation time: its birth time where the file system records one
// (STATX_BTIME in stx_mask), else the earliest of the status-change,
// last-write and last-access times.
statx_timestamp creationTimestamp(const struct statx& status);

// The FILETIME of a statx time. Nanoseconds that read as a negative 32-bit
// count above -10^9 count back from tv_sec, as a driver that divides toward
// zero gives a time before 1970; any other count of 10^9 or more is outside
// the range.
FILETIME fileTimeFromStatx(const statx_timestamp& time);

// A count of ticks as FILETIME, low half first.
FILETIME fileTimeFromTicks(std::uint64_t ticks);
