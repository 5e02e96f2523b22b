// The POSIX layer's conversions and rules, where a table of inputs reaches
// edges that whole reports cannot: the FILETIME range, the calendar over its
// whole span, the attribute word and the creation-time fallback.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "attributes.h"
#include "file_time.h"
#include "harness.h"
#include "kernel32.h"

namespace {

constexpr std::int64_t kEpoch1601 = -11644473600; // 1601-01-01 00:00:00 UTC in Unix seconds
// One above the largest valid tick count, so its top bit is set. The conversions from Unix time
// are expected to return it for a time that no FILETIME can hold, and FileTimeToSystemTime is
// expected to refuse it.
constexpr std::uint64_t kOutOfRange = std::uint64_t{1} << 63;
// A FILETIME counts ticks of 100 nanoseconds from 1601. The counts accepted here are those a
// signed 64-bit integer can hold, 0 to 2^63 - 1.
constexpr std::uint64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

std::uint64_t ticks(const FILETIME& time)
{
    // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined.
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

FILETIME fromTicks(std::uint64_t value)
{
    // The first cast keeps the low 32 bits, the second the high ones. The braces fill the members
    // in order, low half first, so the two must not change places.
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// The nanoseconds count forward from the second, before 1970 too: half a second before it is
// second -1 with 500'000'000.
struct UnixCase {
    const char* what;
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::uint64_t expected;
};

TEST(FileTimeFromUnix, RangeEdgesAndTruncation)
{
    // The 1970 row is 11644473600 seconds times 10^7 ticks. The last tick is (910692730085 +
    // 11644473600) x 10^7 + 4775807 = 2^63 - 1, so 100 ns more is already out of range. The
    // largest and smallest Unix seconds would overflow 64 bits if they were scaled to ticks before
    // a range check.
    const UnixCase cases[] = {
        {"1601-01-01, the first tick", kEpoch1601, 0, 0},
        {"one tick after 1601", kEpoch1601, 100, 1},
        {"just before 1601", kEpoch1601 - 1, 999'999'999, kOutOfRange},
        {"1970", 0, 0, 116444736000000000},
        {"sub-tick nanoseconds are truncated", 0, 199, 116444736000000001},
        {"half a second before 1970", -1, 500'000'000, 116444735995000000},
        {"the last tick", 910692730085, 477'580'700, kMaxTicks},
        {"one tick past the last", 910692730085, 477'580'800, kOutOfRange},
        {"a second past the last", 910692730086, 0, kOutOfRange},
        {"ext4's latest, 2446", 15032385535, 999'999'999, 266768591359999999},
        {"tmpfs's year 40000", 1200082305600, 0, kOutOfRange},
        {"tmpfs's year 1500", -14831769600, 0, kOutOfRange},
        {"largest Unix seconds", std::numeric_limits<std::int64_t>::max(), 0, kOutOfRange},
        {"smallest Unix seconds", std::numeric_limits<std::int64_t>::min(), 0, kOutOfRange},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the text of the row says which one
    // failed.
    for (const UnixCase& c : cases)
        EXPECT_EQ(ticks(fileTimeFromUnix(c.seconds, c.nanoseconds)), c.expected) << c.what;
}

// ntfs3 in Linux 6.12 divides a creation time before 1970 toward zero: the
// second after it, and the nanoseconds back from it as a negative number.
TEST(FileTimeFromStatx, NegativeNanosecondsCountBack)
{
    // tv_nsec is unsigned, so a negative count arrives wrapped and the casts below reproduce that.
    // In the first row, second -14182939 less 876543300 ns is second -14182940 plus 123456700 ns,
    // which gives the 1234567 ticks. A fraction of a full second in either direction is refused,
    // and so is a time that drops one tick below 1601 once the negative part is applied.
    const struct {
        const char* what;
        statx_timestamp time;
        std::uint64_t expected;
    } cases[] = {
        // Its second from 1601 by date(1): `date -u -d '1969-07-20 20:17:40' +%s`
        // less `date -u -d 1601-01-01 +%s` is 11630290660; x 10^7, and 1234567 ticks.
        {"1969-07-20 20:17:40.1234567 as ntfs3 gives it",
         {-14182939, static_cast<std::uint32_t>(-876543300), 0}, 116302906601234567},
        {"half a second before 1970, the usual way", {-1, 500'000'000, 0}, 116444735995000000},
        {"the same, divided toward zero", {0, static_cast<std::uint32_t>(-500'000'000), 0},
         116444735995000000},
        {"a whole second is not a fraction", {0, static_cast<std::uint32_t>(-1'000'000'000), 0},
         kOutOfRange},
        {"nanoseconds past a second", {0, 1'000'000'000, 0}, kOutOfRange},
        {"before 1601, counting back", {kEpoch1601, static_cast<std::uint32_t>(-100), 0},
         kOutOfRange},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ticks(fileTimeFromStatx(c.time)), c.expected) << c.what;
}

TEST(FileTimeFromUnix, LowHalfFirst)
{
    // The halves are read directly and not through ticks(), so a swap made both there and in the
    // conversion could not cancel out.
    const FILETIME time = fileTimeFromUnix(0, 0); // 0x019DB1DED53E8000
    EXPECT_EQ(time.dwLowDateTime, 0xD53E8000u);
    EXPECT_EQ(time.dwHighDateTime, 0x019DB1DEu);
}

// One tick count and the UTC calendar fields it must turn into.
struct CalendarCase {
    const char* what;
    std::uint64_t ticks;
    // The weekday stands before the day, so {1970, 1, 4, 1, ...} is Thursday the 1st of January,
    // not the 4th.
    SYSTEMTIME expected; // year, month, weekday, day, hour, minute, second, ms
};

// Comparing field by field makes a failure name the field that differs, and EXPECT lets the other
// fields be reported as well.
void expectFields(const SYSTEMTIME& actual, const SYSTEMTIME& expected, const char* what)
{
    EXPECT_EQ(actual.wYear, expected.wYear) << what;
    EXPECT_EQ(actual.wMonth, expected.wMonth) << what;
    EXPECT_EQ(actual.wDayOfWeek, expected.wDayOfWeek) << what;
    EXPECT_EQ(actual.wDay, expected.wDay) << what;
    EXPECT_EQ(actual.wHour, expected.wHour) << what;
    EXPECT_EQ(actual.wMinute, expected.wMinute) << what;
    EXPECT_EQ(actual.wSecond, expected.wSecond) << what;
    EXPECT_EQ(actual.wMilliseconds, expected.wMilliseconds) << what;
}

TEST(FileTimeToSystemTime, FixedPoints)
{
    // 9999999 ticks after 1970 are 999.9999 ms and must show as 999, since rounding up would carry
    // into the next second. The row before 1970 lies 5000000 ticks below it and must borrow
    // through minute, hour, day, month and year. The leap day is in 2000, a century year that is a
    // leap year because 400 divides it.
    const CalendarCase cases[] = {
        {"1601-01-01 was a Monday", 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"1970-01-01 was a Thursday", 116444736000000000, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {"half a second before 1970", 116444735995000000, {1969, 12, 3, 31, 23, 59, 59, 500}},
        {"milliseconds truncate, never round up", 116444736009999999,
         {1970, 1, 4, 1, 0, 0, 0, 999}},
        {"a leap day", 125962560000000000, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {"the last tick", kMaxTicks, {30828, 9, 4, 14, 2, 48, 5, 477}},
    };
    for (const CalendarCase& c : cases) {
        // A new zeroed structure for each row, so that fields from the row before cannot make this
        // one pass.
        SYSTEMTIME utc{};
        const FILETIME time = fromTicks(c.ticks);
        // ASSERT, because after a refused conversion the fields would have nothing to say.
        ASSERT_TRUE(FileTimeToSystemTime(&time, &utc)) << c.what;
        expectFields(utc, c.expected, c.what);
    }
}

TEST(FileTimeToSystemTime, FailsWithTopBitSet)
{
    // The top bit alone, with the lowest bit, and with all the others. The first is one tick above
    // kMaxTicks, which FixedPoints expects to convert, so the two tests pin the limit from both
    // sides.
    for (const std::uint64_t value : {kOutOfRange, kOutOfRange | 1, ~std::uint64_t{0}}) {
        SYSTEMTIME utc{};
        const FILETIME time = fromTicks(value);
        EXPECT_FALSE(FileTimeToSystemTime(&time, &utc)) << value;
    }
}

// The C library's gmtime_r is an independent calendar: the two must agree
// at every step across the whole FILETIME range.
TEST(FileTimeToSystemTime, AgreesWithTheCLibraryAcrossTheRange)
{
    // The last whole second of the range. The fraction used below, .1234567, is less than the
    // .4775807 the range still has after it, so even a step that landed here would convert.
    constexpr std::int64_t kLast = 910692730085; // 30828-09-14 02:48:05 UTC
    // Thirteen days, one hour and seven seconds. As it is no whole number of days or weeks, the
    // time of day and the weekday change from step to step along with the date.
    constexpr std::int64_t kStep = 86400 * 13 + 3607;
    int compared = 0;
    for (std::int64_t seconds = kEpoch1601; seconds <= kLast; seconds += kStep) {
        // The nanoseconds are the same at every step and come out as 123 ms, the value put into
        // the expected fields below, since gmtime_r knows no fractions.
        const FILETIME time = fileTimeFromUnix(seconds, 123'456'789);
        SYSTEMTIME utc{};
        ASSERT_TRUE(FileTimeToSystemTime(&time, &utc)) << seconds;
        const std::time_t t = seconds;
        std::tm expected{};
        ASSERT_NE(gmtime_r(&t, &expected), nullptr);
        // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1. Both
        // number the weekdays from Sunday as 0, so that field needs no shift.
        const SYSTEMTIME fields{static_cast<WORD>(expected.tm_year + 1900),
                                static_cast<WORD>(expected.tm_mon + 1),
                                static_cast<WORD>(expected.tm_wday),
                                static_cast<WORD>(expected.tm_mday),
                                static_cast<WORD>(expected.tm_hour),
                                static_cast<WORD>(expected.tm_min),
                                static_cast<WORD>(expected.tm_sec),
                                123};
        expectFields(utc, fields, std::to_string(seconds).c_str());
        // Stops at the first step that differs; a calendar that is off by a day would otherwise
        // report hundreds of thousands of failures.
        if (::testing::Test::HasFailure())
            return;
        ++compared;
    }
    // The range of 922337203685 seconds in steps of 1126807 gives 818541 comparisons. The bound
    // catches a loop that ends early or hardly runs.
    EXPECT_GT(compared, 800000);
}

TEST(SystemTimeToTzSpecificLocalTime, RefusesWhatIsNotADateOrTheActiveZone)
{
    const SYSTEMTIME valid{2004, 3, 5, 5, 8, 7, 3, 0};
    // Each row holds one field out of range: month 13 and 0, 29 February in a year without one,
    // day 0, hour 24, minute 60, second 60 and millisecond 1000.
    const SYSTEMTIME invalid[] = {
        {2004, 13, 0, 5, 8, 7, 3, 0}, {2004, 0, 0, 5, 8, 7, 3, 0},  {2003, 2, 0, 29, 8, 7, 3, 0},
        {2004, 3, 0, 0, 8, 7, 3, 0},  {2004, 3, 0, 5, 24, 7, 3, 0}, {2004, 3, 0, 5, 8, 60, 3, 0},
        {2004, 3, 0, 5, 8, 7, 60, 0}, {2004, 3, 0, 5, 8, 7, 3, 1000},
    };
    SYSTEMTIME local{};
    // The control: a good date with a null zone, which means the active one, must convert. The
    // refusals below then come from the date or the zone and not from the call as such.
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &valid, &local));
    for (const SYSTEMTIME& utc : invalid)
        EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
            << utc.wYear << "-" << utc.wMonth << "-" << utc.wDay << " " << utc.wHour << ":"
            << utc.wMinute << ":" << utc.wSecond << "." << utc.wMilliseconds;
    // A zone passed by pointer is refused even with the date that was accepted above. The
    // alignment makes the cast from bytes to the structure's pointer type valid.
    alignas(8) const unsigned char zoneRecord[256] = {};
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(
        reinterpret_cast<const TIME_ZONE_INFORMATION*>(zoneRecord), &valid, &local));
}

// A local time outside 1601-01-01 00:00:00.000 .. 30828-09-14 02:48:05.477
// cannot be a FILETIME, so the conversion fails there, as on Windows: in a
// zone west of UTC the first instants, east of it the last.
TEST(SystemTimeToTzSpecificLocalTime, LocalTimeMustBeInTheFileTimeRange)
{
    // One UTC time converted in one zone. When converts is false, local is left empty and is not
    // compared.
    struct Case {
        const char* zone;
        SYSTEMTIME utc; // year, month, weekday, day, hour, minute, second, ms
        bool converts;
        SYSTEMTIME local;
    };
    // A POSIX TZ string gives the offset with the sign reversed: "<-05>5" is five hours behind
    // UTC. There 05:00:00.000 UTC is local midnight, the first instant that fits, and one
    // millisecond less fails. In "<+09>-9", 17:48:05.477 plus nine hours is 02:48:05.477 on the
    // next day, the last that fits, and .478 fails.
    const Case cases[] = {
        {"UTC", {1601, 1, 1, 1, 0, 0, 0, 0}, true, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"UTC", {30828, 9, 4, 14, 2, 48, 5, 477}, true, {30828, 9, 4, 14, 2, 48, 5, 477}},
        // West: five hours behind.
        {"<-05>5", {1601, 1, 1, 1, 5, 0, 0, 0}, true, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"<-05>5", {1601, 1, 1, 1, 4, 59, 59, 999}, false, {}},
        {"<-05>5", {1601, 1, 1, 1, 0, 0, 0, 0}, false, {}},
        {"<-05>5", {30828, 9, 4, 14, 2, 48, 5, 477}, true, {30828, 9, 3, 13, 21, 48, 5, 477}},
        // East: nine hours ahead.
        {"<+09>-9", {30828, 9, 3, 13, 17, 48, 5, 477}, true, {30828, 9, 4, 14, 2, 48, 5, 477}},
        {"<+09>-9", {30828, 9, 3, 13, 17, 48, 5, 478}, false, {}},
        {"<+09>-9", {30828, 9, 4, 14, 2, 48, 5, 477}, false, {}},
        {"<+09>-9", {1601, 1, 1, 1, 0, 0, 0, 0}, true, {1601, 1, 1, 1, 9, 0, 0, 0}},
        // Kiritimati is 14 hours ahead.
        {"<+14>-14", {30828, 9, 4, 14, 2, 48, 5, 477}, false, {}},
        {"<+14>-14", {30828, 9, 3, 13, 12, 48, 5, 477}, true, {30828, 9, 4, 14, 2, 48, 5, 477}},
        // The zone as the C library knows it from its zone file, local mean
        // time included: New York was 4:56:02 behind in 1601.
        {"America/New_York", {1601, 1, 1, 1, 4, 56, 1, 999}, false, {}},
        {"America/New_York", {1601, 1, 1, 1, 4, 56, 2, 0}, true, {1601, 1, 1, 1, 0, 0, 0, 0}},
    };
    // The C library looks for zone files in TZDIR when it is set, so the check below must look in
    // the same place. An empty value counts as unset.
    const char* zoneFolder = std::getenv("TZDIR");
    const std::string zoneFiles =
        zoneFolder != nullptr && *zoneFolder != '\0' ? zoneFolder : "/usr/share/zoneinfo";
    // Rows without a zone file are noted here and the loop goes on, so the zones that need no file
    // are tested on every machine.
    std::string skipped;
    harness::ZoneGuard inZone("UTC");
    for (const Case& c : cases) {
        // A name (Area/City), not a POSIX TZ string, needs its zone file.
        const std::string zoneFile = zoneFiles + "/" + c.zone;
        // A slash and no digit marks a name such as America/New_York; "UTC" and "<-05>5" have no
        // slash and pass. The check is needed because the C library does not report a missing zone
        // file but falls back to UTC, and the row would then fail for the wrong reason.
        if (std::strpbrk(c.zone, "/") != nullptr && std::strpbrk(c.zone, "0123456789") == nullptr &&
            access(zoneFile.c_str(), R_OK) != 0) {
            // Two rows share the New York file, which should be named once.
            if (skipped.find(zoneFile) == std::string::npos)
                skipped += (skipped.empty() ? "no zone file " : ", ") + zoneFile;
            continue;
        }
        inZone.set(c.zone);
        SYSTEMTIME local{};
        const std::string what = std::string(c.zone) + " " + std::to_string(c.utc.wYear) + "-" +
                                 std::to_string(c.utc.wDay) + " " + std::to_string(c.utc.wHour) +
                                 ":" + std::to_string(c.utc.wMinute) + ":" +
                                 std::to_string(c.utc.wSecond) + "." +
                                 std::to_string(c.utc.wMilliseconds);
        // The result is an integer where any value but 0 means success, so it is reduced to a bool
        // before the comparison.
        EXPECT_EQ(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local) != 0, c.converts)
            << what;
        if (c.converts)
            expectFields(local, c.local, what.c_str());
    }
    // Skipping waits until the loop is over, because GTEST_SKIP returns from the test at once.
    if (!skipped.empty())
        GTEST_SKIP() << skipped << " (tzdata is not installed): its cases were not run";
}

struct AttributeCase {
    mode_t mode;
    const char* path;
    DWORD expected;
};

TEST(AttributeWord, ByTypeModeAndName)
{
    // The bits add up. 0x1 appears when nobody has a write bit; one for owner, group or others is
    // enough to clear it. 0x2 appears when the last part of the path starts with a dot, unless
    // that part is "." or "..". So ".readonly" with 0444 is 0x20 + 0x1 + 0x2 = 0x23. A trailing
    // slash does not hide the name: ".config/" is 0x10 + 0x2.
    const AttributeCase cases[] = {
        {S_IFREG | 0644, "plain", 0x20},
        {S_IFREG | 0200, "owner may write", 0x20},
        {S_IFREG | 0020, "group may write", 0x20},
        {S_IFREG | 0002, "others may write", 0x20},
        {S_IFREG | 0444, "no write bit", 0x21},
        {S_IFREG | 0000, "no bit at all", 0x21},
        {S_IFREG | 0555, "executable, no write bit", 0x21},
        {S_IFIFO | 0644, "fifo", 0x400},
        {S_IFSOCK | 0755, "socket", 0x400},
        {S_IFCHR | 0666, "char device", 0x400},
        {S_IFBLK | 0660, "block device", 0x400},
        {S_IFCHR | 0444, "read-only device", 0x401},
        {S_IFDIR | 0755, "dir", 0x10},
        {S_IFREG | 0644, ".profile", 0x22},
        {S_IFREG | 0444, ".readonly", 0x23},
        {S_IFREG | 0644, "dir/.hidden", 0x22},
        {S_IFREG | 0644, "/abs/path/.hidden", 0x22},
        {S_IFREG | 0644, ".dir/visible", 0x20},
        {S_IFREG | 0644, "./visible", 0x20},
        {S_IFREG | 0644, "../visible", 0x20},
        {S_IFDIR | 0755, ".", 0x10},
        {S_IFDIR | 0755, "..", 0x10},
        {S_IFDIR | 0755, "a/..", 0x10},
        {S_IFDIR | 0755, ".config/", 0x12},
        {S_IFREG | 0644, "...", 0x22},
        {S_IFREG | 0644, "..x", 0x22},
        {S_IFREG | 0644, ".a", 0x22},
        {S_IFREG | 0644, "dir/.a", 0x22},
        {S_IFREG | 0644, "x.", 0x20},
        {S_IFIFO | 0644, ".fifo", 0x402},
        {0644, "unknown type", 0x80},
    };
    // The mode is printed in octal so that a failure can be found in the table.
    for (const AttributeCase& c : cases)
        EXPECT_EQ(attributeWord(c.mode, c.path), c.expected) << c.path << " mode " << std::oct
                                                             << c.mode;
}

TEST(VolumeAttributeWord, DocumentedBitsAsRecorded)
{
    // Bits above 0x7FFFFF are dropped first, and 0x80 is put in only if nothing is left:
    // 0x10000030 becomes 0x30, while 0x800000 becomes 0 and so 0x80. A recorded 0x80 beside other
    // bits stays, as in 0xA0.
    const std::pair<DWORD, DWORD> cases[] = {
        {0x27, 0x27},             // read-only, hidden, system, archive
        {0x0, 0x80},              // empty: NORMAL
        {0xA0, 0xA0},             // as recorded
        {0x10000030, 0x30},       // a folder: the driver's index bit dropped
        {0x2800, 0x2800},         // compressed, not content indexed
        {0x4000, 0x4000},         // encrypted
        {0x400000, 0x400000},     // recall on data access, the highest documented bit
        {0x800000, 0x80},         // above it: the driver's own
        {0xFFFFFFFF, 0x7FFFFF},
    };
    for (const auto& [recorded, shown] : cases)
        EXPECT_EQ(volumeAttributeWord(recorded), shown) << std::hex << recorded;
}

// stx_mask stays 0, which says that no birth time was recorded. stx_btime is filled in all the
// same, so code that ignores the mask returns 1 and not the expected 100.
struct statx withTimes(std::int64_t change, std::int64_t write, std::int64_t access)
{
    struct statx status = {};
    status.stx_ctime = {change, 0, 0};
    status.stx_mtime = {write, 0, 0};
    status.stx_atime = {access, 0, 0};
    status.stx_btime = {1, 2, 0};
    return status;
}

TEST(CreationTimestamp, BirthTimeWhereRecordedElseTheEarliest)
{
    struct statx recorded = withTimes(300, 200, 100);
    // With the mask bit set the birth time must win, and its nanoseconds must come with it.
    recorded.stx_mask = STATX_BTIME;
    EXPECT_EQ(creationTimestamp(recorded).tv_sec, 1);
    EXPECT_EQ(creationTimestamp(recorded).tv_nsec, 2u);

    EXPECT_EQ(creationTimestamp(withTimes(100, 200, 300)).tv_sec, 100) << "status change";
    EXPECT_EQ(creationTimestamp(withTimes(300, 100, 200)).tv_sec, 100) << "last write";
    EXPECT_EQ(creationTimestamp(withTimes(300, 200, 100)).tv_sec, 100) << "last access";
    // Seconds are signed; compared as unsigned, -5 would count as the latest time and 100 would be
    // returned.
    EXPECT_EQ(creationTimestamp(withTimes(-5, 200, 100)).tv_sec, -5) << "before 1970";

    // With equal seconds the last write is earliest by its 10 ns. It is neither the first nor the
    // last of the three, so keeping whichever came first or last would show.
    struct statx sameSecond = withTimes(100, 100, 100);
    sameSecond.stx_ctime.tv_nsec = 30;
    sameSecond.stx_mtime.tv_nsec = 10;
    sameSecond.stx_atime.tv_nsec = 20;
    EXPECT_EQ(creationTimestamp(sameSecond).tv_nsec, 10u) << "nanoseconds decide";
}

} // namespace
