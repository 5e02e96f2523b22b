// The report table: one build against another, byte for byte: the Windows
// build against the Linux build and against the reference Windows build, a
// build for another architecture against this machine's.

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

// The two builds print the same lines for common files, the creation time aside.
TEST(Differential, WindowsBuildMatchesTheLinuxBuild)
{
    NEED(kLinuxTool);
    Folder folder;
    const std::pair<const char*, mode_t> files[] = {
        {"plain", 0644}, {"readonly", 0444}, {".dotfile", 0644}};
    for (const auto& [name, mode] : files) {
        const std::string file = folder.file(name, mode);
        // The last second of summer time and the first of winter time.
        setTimes(file, utc(2021, 10, 31, 0, 59, 59, 999999999), utc(2021, 10, 31, 1, 0, 0));
        Invocation windows;
        windows.args = {file};
        Invocation linux = windows;
        linux.tool = gOptions.linuxTool;
        linux.native = true;
        Lines windowsLines = reportOf(windows);
        Lines linuxLines = reportOf(linux);
        ASSERT_EQ(windowsLines.size(), 9u) << name;
        ASSERT_EQ(linuxLines.size(), 9u) << name;
        EXPECT_EQ(linuxLines[6].rfind("Created: ", 0), 0u);
        windowsLines.erase(windowsLines.begin() + 6);
        linuxLines.erase(linuxLines.begin() + 6);
        EXPECT_EQ(windowsLines, linuxLines) << name;
    }
}

// A build for another architecture prints the reference build's bytes: times
// across the whole range and just past 2038 and 1901, a file of more than
// 2 GiB, stored creation times after 2038 and at 1601, zones with local mean
// time and odd offsets.
TEST(Differential, ArchitectureMatchesTheReference)
{
    NEED(kReferenceBuild, kShm);
    Folder folder("/dev/shm");
    const Instant times[] = {
        utc(1500, 1, 1, 0, 0, 0),                 // before the range
        utc(1601, 1, 1, 0, 0, 0),                 // its first instant
        utc(1601, 1, 1, 0, 0, 0, 100),            // its first tick
        utc(1850, 6, 1, 12, 0, 0),                // local mean time in most zones
        utc(1901, 12, 13, 20, 45, 51),            // a second before 32-bit time_t
        utc(1901, 12, 13, 20, 45, 52),            // its first second
        utc(1969, 12, 31, 23, 59, 59, 500000000), // a fraction before 1970
        utc(2038, 1, 19, 3, 14, 7, 999999999),    // 32-bit time_t's last second
        utc(2038, 1, 19, 3, 14, 8),               // and just past it
        utc(2100, 2, 28, 23, 59, 59, 123456789),
        utc(2446, 5, 10, 22, 38, 55, 999999999), // ext4's latest
        utc(9999, 12, 31, 23, 59, 59),
        utc(30828, 9, 14, 2, 48, 5, 477580700), // the last tick
        utc(30828, 9, 14, 2, 48, 5, 477580800), // past it
        utc(40000, 1, 1, 0, 0, 0),
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < std::size(times); ++i) {
        const std::string file = folder.file("time" + std::to_string(i));
        setTimes(file, times[i], times[(i + 5) % std::size(times)]);
        files.push_back(file);
    }
    const std::string large = folder.file("larger-than-2-GiB");
    ASSERT_EQ(truncate(large.c_str(), off_t{3} << 30), 0) << std::strerror(errno);
    files.push_back(large);
    const std::pair<const char*, std::uint64_t> stored[] = {
        {"stored-2100", fileTimeTicks(utc(2100, 2, 28, 12, 0, 0, 500000000))},
        {"stored-2038", fileTimeTicks(utc(2038, 1, 19, 3, 14, 8))},
        {"stored-1601", 1},
        {"stored-top-bit", ~std::uint64_t{0}},
    };
    for (const auto& [name, created] : stored) {
        const std::string file = folder.file(name);
        const std::string value = version5Value(0x11, 0x23, created);
        ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, value));
        files.push_back(file);
    }
    int compared = 0;
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kathmandu",
                             "Australia/Lord_Howe", "Pacific/Kiritimati", "<-01>1"}) {
        for (const std::string& file : files) {
            Invocation run;
            run.args = {file};
            run.zone = zone;
            Invocation reference = run;
            reference.tool = gOptions.referenceTool;
            const Result ours = runTool(run);
            const Result theirs = runTool(reference);
            EXPECT_EQ(ours.exitCode, 0);
            EXPECT_EQ(ours.err, "");
            EXPECT_EQ(ours.out, theirs.out) << file << " in " << zone;
            EXPECT_EQ(linesOf(ours.out).size(), 9u) << file << " in " << zone;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 7 * 20);
}

// A Windows build prints the reference Windows build's bytes (the first of
// the builds), both under Wine: no argument, a missing file, a folder, names
// outside ASCII, dot files with a stored record, times at the ends of the
// range and in 2100, in two zones.
TEST(Differential, WindowsBuildMatchesTheReferenceWindowsBuild)
{
    NEED(kReferenceWindowsBuild, kShm);
    Folder folder("/dev/shm");
    std::vector<std::vector<std::string>> argumentLists = {
        {}, {folder / "missing"}, {folder.path()}, {folder.path() + "/"}};
    for (const char* name : kWideNames)
        argumentLists.push_back({folder.file(name)});
    for (const auto& [name, value] : {std::pair<const char*, std::string>{".plain-form", "0x2F"},
                                      {".binary-form", version5Value(0x11, 0x27, 1)}}) {
        const std::string file = folder.file(name);
        ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, value));
        argumentLists.push_back({file});
    }
    const Instant times[][2] = {
        {utc(1601, 1, 1, 0, 0, 0), utc(1601, 1, 1, 23, 59, 59, 999999999)},
        {utc(2100, 2, 28, 23, 59, 59, 123456789), utc(2100, 7, 1, 12, 0, 0)},
        {utc(1500, 1, 1, 0, 0, 0), utc(30828, 9, 14, 2, 48, 5, 477000000)},
    };
    int index = 0;
    for (const auto& [modified, accessed] : times) {
        const std::string file = folder.file("times" + std::to_string(index++));
        setTimes(file, modified, accessed);
        argumentLists.push_back({file});
    }
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        for (const auto& args : argumentLists) {
            Invocation run;
            run.args = args;
            run.zone = zone;
            run.locale = "C.UTF-8"; // Wine reaches a non-ASCII Unix name only so
            Invocation reference = run;
            reference.tool = gOptions.referenceTool;
            const Result ours = runTool(run);
            const Result theirs = runTool(reference);
            const std::string what = (args.empty() ? "no argument" : args[0]) + " in " + zone;
            EXPECT_EQ(ours.exitCode, 0) << what;
            EXPECT_EQ(ours.err, "") << what;
            EXPECT_EQ(ours.out, theirs.out) << what;
            EXPECT_GE(linesOf(ours.out).size(), 4u) << what;
        }
    }
}

} // namespace
