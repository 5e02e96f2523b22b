// One file time as the report's local calendar text.
#pragma once

#include <cstddef>

#include "../platform/platform.h"

// Room for the text of any eight calendar fields of up to five digits, their
// seven separators and the NUL. A real date needs at most 26 characters:
// "31.12.30827/23.59.59.999/5".
constexpr std::size_t kTimeStampSize = 8 * 5 + 7 + 1;

// What a time shows when it cannot be converted: a FILETIME outside the
// platform's range, or a failed local conversion. It cannot be read as a date.
constexpr char kInvalidTimeText[] = "invalid time";

// Writes `time` (UTC) into `text` as day.month.year/hour.minute.second.millisecond/weekday
// in the local time of the active zone, each field plain decimal, weekday
// 0 = Sunday .. 6 = Saturday, for instance "5.3.2004/9.7.3.0/5". Daylight
// saving is decided for the converted date. Writes kInvalidTimeText when the
// time cannot be converted.
void formatTimeStamp(const FILETIME& time, char (&text)[kTimeStampSize]);
