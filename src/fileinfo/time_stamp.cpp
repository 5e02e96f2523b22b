#include "time_stamp.h"

#include <charconv>
#include <cstring>

void formatTimeStamp(const FILETIME& time, char (&text)[kTimeStampSize])
{
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&time, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        static_assert(sizeof kInvalidTimeText <= kTimeStampSize);
        std::memcpy(text, kInvalidTimeText, sizeof kInvalidTimeText);
        return;
    }
    // "%d.%d.%d/%d.%d.%d.%d/%d", written without printf's parsing: this runs
    // three times in every report.
    const WORD fields[] = {local.wDay,    local.wMonth,  local.wYear,         local.wHour,
                           local.wMinute, local.wSecond, local.wMilliseconds, local.wDayOfWeek};
    // One separator after each field; the last one is the terminating NUL.
    constexpr char kSeparators[] = "../.../";
    static_assert(sizeof fields / sizeof fields[0] == sizeof kSeparators);
    char* out = text;
    for (std::size_t i = 0; i < sizeof kSeparators; ++i) {
        out = std::to_chars(out, text + kTimeStampSize, fields[i]).ptr;
        *out++ = kSeparators[i];
    }
}
