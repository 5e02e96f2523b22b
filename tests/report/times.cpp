// The report table: local time: zones in both hemispheres, odd offsets, both
// sides of DST changes, and the ends of the file time range.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../harness.h"
#include "prerequisites.h"
#include "table.h"

namespace {

namespace fs = std::filesystem;
using namespace harness;
using namespace table;

// A zone is given by its rule, as a POSIX TZ string, where a case is about an
// offset or a daylight-saving switch: that needs no zone files. A case about
// a zone's history (its local mean time) gives the zone's name, and is
// skipped, with the reason, where that zone's file is missing.
struct ZoneCase {
    const char* what = nullptr;
    const char* zone = nullptr;
    Instant modified = {};
    Instant accessed = {};
    const char* modifiedText = nullptr;
    const char* accessedText = nullptr;
    const char* wineModifiedText = nullptr; // where Wine differs; `what` says why
};

constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0"; // since 2007

const ZoneCase kZoneCases[] = {
    {"Berlin: winter and summer, whatever the season of the run", kBerlin, kWinterWrite,
     kSummerAccess, "5.3.2004/9.7.3.0/5", "14.7.2004/23.59.59.999/3"},
    {"Berlin: the last second of summer time and the first of winter time", kBerlin,
     utc(2021, 10, 31, 0, 59, 59), utc(2021, 10, 31, 1, 0, 0), "31.10.2021/2.59.59.0/0",
     "31.10.2021/2.0.0.0/0"},
    {"New York: the spring change, before 1970 with a fraction", kNewYork,
     utc(2021, 3, 14, 6, 59, 59, 999000000), utc(1969, 12, 31, 23, 59, 59, 500000000),
     "14.3.2021/1.59.59.999/0", "31.12.1969/18.59.59.500/3"},
    {"New York: the first second of summer time", kNewYork, utc(2021, 3, 14, 7, 0, 0),
     utc(2021, 11, 7, 6, 0, 0), "14.3.2021/3.0.0.0/0", "7.11.2021/1.0.0.0/0"},
    {"Sydney: southern summer and winter", "AEST-10AEDT,M10.1.0,M4.1.0/3",
     utc(2004, 1, 15, 0, 30, 0), utc(2004, 7, 15, 0, 30, 0), "15.1.2004/11.30.0.0/4",
     "15.7.2004/10.30.0.0/4"},
    {"Kathmandu: +5:45, local midnight", "<+0545>-5:45", utc(2020, 6, 1, 18, 15, 0),
     utc(2020, 6, 1, 18, 14, 59, 999999999), "2.6.2020/0.0.0.0/2", "1.6.2020/23.59.59.999/1"},
    {"Chatham: +12:45 in winter, +13:45 in summer, Saturday and Sunday",
     "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", utc(2021, 7, 10, 11, 15, 0),
     utc(2021, 1, 9, 10, 14, 59, 500000000), "11.7.2021/0.0.0.0/0", "9.1.2021/23.59.59.500/6"},
    {"Lord Howe: a 30-minute daylight saving (Wine 8.0 applies a whole hour)",
     "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", utc(2022, 1, 1, 0, 0, 0), utc(2022, 7, 1, 0, 0, 0),
     "1.1.2022/11.0.0.0/6", "1.7.2022/10.30.0.0/5", "1.1.2022/11.30.0.0/6"},
};

// One file per case, with the case's times, reported in the case's zone;
// a case whose zone file is missing is skipped, with the reason.
template <std::size_t N>
void expectZoneCases(const Folder& folder, const ZoneCase (&cases)[N])
{
    int index = 0;
    std::string skipped;
    for (const ZoneCase& c : cases) {
        if (const std::string why = whyNoZoneFile(c.zone); !why.empty()) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.what + ": " + why;
            continue;
        }
        const std::string file = folder.file("file" + std::to_string(index++));
        setTimes(file, c.modified, c.accessed);
        const char* modified =
            gOptions.wine && c.wineModifiedText != nullptr ? c.wineModifiedText : c.modifiedText;
        EXPECT_EQ(
            report({file}, c.zone),
            fullReport(file, "32", creationText(file, modified, c.zone), modified, c.accessedText))
            << c.what;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

TEST(LocalTime, ZonesAndDaylightSaving)
{
    Folder folder;
    expectZoneCases(folder, kZoneCases);
}

// tmpfs keeps times far outside what ext4 can hold.
TEST(LocalTime, EdgesOfTheFileTimeRange)
{
    NEED(kShm);
    Folder folder("/dev/shm");
    const ZoneCase cases[] = {
        {"1601-01-01, a Monday, and 1500", "<+09>-9", utc(1601, 1, 1, 0, 0, 0),
         utc(1500, 1, 1, 0, 0, 0), "1.1.1601/9.0.0.0/1", "invalid time"},
        {"the widest date, and the year 40000", "<-01>1", utc(30828, 1, 1, 0, 59, 59, 999999999),
         utc(40000, 1, 1, 0, 0, 0), "31.12.30827/23.59.59.999/5", "invalid time"},
    };
    expectZoneCases(folder, cases);
}

// A local time outside what a FILETIME holds cannot be shown: near 1601 in a
// zone west of UTC, near 30828 in one east of it. Windows' zones keep no local
// mean time (Wine gives New York -5:00 in 1601 where the C library has its
// -4:56:02), so close to 1601 one build can show a time where the other
// cannot; those cases name it.
TEST(LocalTime, RangeEndsInZonesEastAndWest)
{
    NEED(kShm);
    Folder folder("/dev/shm");
    const Instant first = utc(1601, 1, 1, 0, 0, 0);
    const Instant last = utc(30828, 9, 14, 2, 48, 5, 477000000);
    const ZoneCase cases[] = {
        {"UTC: both ends show", "UTC", first, last, "1.1.1601/0.0.0.0/1",
         "14.9.30828/2.48.5.477/4"},
        {"five hours west: 1601 starts at 05:00 UTC", "<-05>5", utc(1601, 1, 1, 5, 0, 0),
         utc(1601, 1, 1, 4, 59, 59, 999999999), "1.1.1601/0.0.0.0/1", "invalid time"},
        {"nine hours east: 30828 ends at 17:48:05.477 UTC the day before", "<+09>-9",
         utc(30828, 9, 13, 17, 48, 5, 477999999), utc(30828, 9, 13, 17, 48, 5, 478000000),
         "14.9.30828/2.48.5.477/4", "invalid time"},
        {"New York: the last instant is the evening before; the first is in 1600", kNewYork, last,
         first, "13.9.30828/22.48.5.477/3", "invalid time"},
        {"New York at 05:00 UTC on the first day: 00:03:58 local mean time (Wine: 00:00)",
         "America/New_York", utc(1601, 1, 1, 5, 0, 0), utc(1601, 1, 1, 0, 0, 0),
         "1.1.1601/0.3.58.0/1", "invalid time", "1.1.1601/0.0.0.0/1"},
        {"New York at 04:58 UTC: 00:01:58 local mean time, 1600 in Windows' -5:00 (Wine)",
         "America/New_York", utc(1601, 1, 1, 4, 58, 0), utc(1601, 1, 1, 0, 0, 0),
         "1.1.1601/0.1.58.0/1", "invalid time", "invalid time"},
        {"Tokyo: the last instant is 11:48 local, past the end", "JST-9", last,
         utc(30828, 9, 13, 17, 48, 5, 477000000), "invalid time", "14.9.30828/2.48.5.477/4"},
        {"Kiritimati, 14 hours east: past the end at 12:48:05.478 UTC the day before", "<+14>-14",
         utc(30828, 9, 13, 12, 48, 5, 478000000), utc(30828, 9, 13, 12, 48, 5, 477000000),
         "invalid time", "14.9.30828/2.48.5.477/4"},
    };
    expectZoneCases(folder, cases);
}

} // namespace
