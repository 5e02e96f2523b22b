// FileTimeToSystemTime and SystemTimeToTzSpecificLocalTime on POSIX.
//
// The calendar arithmetic is <chrono>'s; the zone is the C library's.

#include <chrono>
#include <ctime>

#include "kernel32.h"

namespace {

using namespace std::chrono;

using Ticks = duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr sys_days kFileTimeEpoch = year{1601} / January / 1;

static_assert(weekday{kFileTimeEpoch} == Monday);
static_assert(sys_days{year{1970} / January / 1} - kFileTimeEpoch == days{134774});

// The last millisecond a FILETIME holds: 30828-09-14 02:48:05.477 (the last
// tick is .4775807).
constexpr sys_days kLastDay = year{30828} / September / 14;
constexpr milliseconds kLastTimeOfDay = hours{2} + minutes{48} + seconds{5} + milliseconds{477};

// Whether local calendar fields are a time a FILETIME can hold. The platform's
// conversion turns the local time into a FILETIME and fails outside that
// range, so near either end a zone east or west of UTC has no local time.
bool inFileTimeRange(const std::tm& fields, WORD millisecond)
{
    const year_month_day date{year{fields.tm_year + 1900},
                              month{static_cast<unsigned>(fields.tm_mon + 1)},
                              day{static_cast<unsigned>(fields.tm_mday)}};
    const sys_days days{date};
    if (days < kFileTimeEpoch || days > kLastDay)
        return false;
    const milliseconds timeOfDay = hours{fields.tm_hour} + minutes{fields.tm_min} +
                                   seconds{fields.tm_sec} + milliseconds{millisecond};
    return days < kLastDay || timeOfDay <= kLastTimeOfDay;
}

} // namespace

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* utc)
{
    const std::uint64_t raw = (std::uint64_t{time->dwHighDateTime} << 32) | time->dwLowDateTime;
    if ((raw >> 63) != 0)
        return FALSE;
    const Ticks sinceEpoch{static_cast<std::int64_t>(raw)};
    const days wholeDays = floor<days>(sinceEpoch);
    const sys_days date = kFileTimeEpoch + wholeDays;
    const year_month_day ymd{date};
    const hh_mm_ss clock{floor<milliseconds>(sinceEpoch - wholeDays)};

    utc->wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    utc->wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    utc->wDayOfWeek = static_cast<WORD>(weekday{date}.c_encoding());
    utc->wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    utc->wHour = static_cast<WORD>(clock.hours().count());
    utc->wMinute = static_cast<WORD>(clock.minutes().count());
    utc->wSecond = static_cast<WORD>(clock.seconds().count());
    utc->wMilliseconds = static_cast<WORD>(clock.subseconds().count());
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local)
{
    if (zone != nullptr)
        return FALSE;
    const year_month_day date{year{utc->wYear}, month{utc->wMonth}, day{utc->wDay}};
    if (!date.ok() || utc->wHour > 23 || utc->wMinute > 59 || utc->wSecond > 59 ||
        utc->wMilliseconds > 999)
        return FALSE;
    const sys_seconds instant =
        sys_days{date} + hours{utc->wHour} + minutes{utc->wMinute} + seconds{utc->wSecond};
    const std::time_t unixTime = instant.time_since_epoch().count();

    // localtime_r reads the zone (TZ, else /etc/localtime) at its first call.
    std::tm fields{};
    if (localtime_r(&unixTime, &fields) == nullptr || !inFileTimeRange(fields, utc->wMilliseconds))
        return FALSE;
    local->wYear = static_cast<WORD>(fields.tm_year + 1900);
    local->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    local->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    local->wDay = static_cast<WORD>(fields.tm_mday);
    local->wHour = static_cast<WORD>(fields.tm_hour);
    local->wMinute = static_cast<WORD>(fields.tm_min);
    local->wSecond = static_cast<WORD>(fields.tm_sec);
    local->wMilliseconds = utc->wMilliseconds;
    return TRUE;
}
