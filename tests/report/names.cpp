// The report table: the arguments, and the path line: what is echoed of a
// name given, and how, in both builds.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

TEST(Arguments, NoneGivesExactlyFourLines)
{
    EXPECT_EQ(report({}), withBanner({"file not specified"}));
}

TEST(Arguments, OnlyTheFirstCounts)
{
    Folder folder;
    const std::string file = folder.file("first");
    setTimes(file, kWinterWrite, kSummerAccess);
    const Lines expected = fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin),
                                      kWinterWriteText, kSummerAccessText);
    EXPECT_EQ(report({file, folder / "missing", "--help"}), expected);
    EXPECT_EQ(report({file, file}), expected);
}

TEST(Arguments, EmptyNameIsNotFound)
{
    EXPECT_EQ(report({""}), notFound(""));
}

TEST(Arguments, WildcardsAreOneNameThatCannotBeOpened)
{
    Folder folder;
    folder.file("a1");
    folder.file("a2");
    for (const char* pattern : {"*", "a*", "a?", "*1"}) {
        Invocation run;
        run.args = {pattern};
        run.cwd = folder.path();
        EXPECT_EQ(reportOf(run), notFound(pattern)) << pattern;
    }
}

TEST(Arguments, PathsLongerThanTheWindowsLimitAreReportedWhole)
{
    Folder folder;
    std::string dir = folder.path();
    while (dir.size() < 300) {
        dir.append("/").append(60, 'd');
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    const std::string file = dir + "/" + std::string(40, 'f');
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    setTimes(file, kWinterWrite, kSummerAccess);
    if (gOptions.wine) {
        // Windows' own limit: a path of MAX_PATH (260) or more does not open.
        EXPECT_EQ(report({file}), notFound(file));
        return;
    }
    EXPECT_EQ(report({file}), fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin),
                                         kWinterWriteText, kSummerAccessText));

    // Past the system's own limit (4096 bytes): not found, still echoed whole.
    std::string tooLong = folder.path();
    while (tooLong.size() <= 5000)
        tooLong += "/" + std::string(200, 'x');
    EXPECT_EQ(report({tooLong}), notFound(tooLong));
}

// `prefix` and then every control character a name can hold: 0x01-0x1F, 0x7F.
std::string c0AndDel(std::string prefix)
{
    for (char c = 0x01; c < 0x20; ++c)
        prefix += c;
    return prefix + '\x7f';
}

// Control characters, and the bytes 0x80-0x9F that are part of no UTF-8
// character (a terminal in an 8-bit mode takes 0x9B as CSI and 0x85 as NEL),
// show as one '?' each. Every other byte is the name's own, valid UTF-8 or
// not: a Latin-1 0xE9, a cut-off or overlong sequence's other bytes.
TEST(Arguments, ControlCharactersAndRawC1BytesShowAsQuestionMarks)
{
    NEED(kLinuxControlNames);
    const std::pair<std::string, std::string> cases[] = {
        {"forged\nAtributes:0\x1b[2J\x7f\tname", "forged?Atributes:0?[2J??name"},
        {"a\x9B"
         "2K-erased",
         "a?2K-erased"}, // a raw 8-bit CSI
        {"x\x85"
         "Atributes:0",
         "x?Atributes:0"},                        // a raw NEL
        {"raw-c1-\x80\x9F\xA0", "raw-c1-??\xA0"}, // 0xA0 is no C1 control
        {"latin1-caf\xE9", "latin1-caf\xE9"},
        {"u011b-\xC4\x9B", "u011b-\xC4\x9B"}, // its second byte is 0x9B
        {"cut-u2028-\xE2\x80x", "cut-u2028-\xE2?x"},
        {"overlong-nel-\xC0\x85", "overlong-nel-\xC0?"},
        {"overlong-3-\xE0\x80\x85", "overlong-3-\xE0??"},
        {"u0800-\xE0\xA0\x80", "u0800-\xE0\xA0\x80"},
        {"overlong-4-\xF0\x80\x80\x85", "overlong-4-\xF0???"},
        {"surrogate-\xED\xA0\x80", "surrogate-\xED\xA0?"},
        {"past-u10ffff-\xF4\x90\x80\x80", "past-u10ffff-\xF4???"},
        {"lead-f5-\xF5\x80\x80\x80", "lead-f5-\xF5???"},
        {"u10ffff-\xF4\x8F\xBF\xBF", "u10ffff-\xF4\x8F\xBF\xBF"},
        {c0AndDel("c0-"), "c0-" + std::string(32, '?')}, // 0x01-0x1F and 0x7F
    };
    Folder folder;
    for (const auto& [name, shown] : cases) {
        const std::string file = folder.file(name);
        setTimes(file, kWinterWrite, kSummerAccess);
        EXPECT_EQ(report({file}),
                  fullReport(folder / shown, "32", creationText(file, kWinterWriteText, kBerlin),
                             kWinterWriteText, kSummerAccessText))
            << shown;
    }
}

// The characters that line-splitting readers take as line ends (NEL, U+2028,
// U+2029) and the C1 controls (a terminal's 8-bit CSI among them) show as one
// '?' each, in both builds; the characters around them stay as they are.
TEST(Arguments, UnicodeLineEndsAndC1ControlsShowAsQuestionMarks)
{
    Folder folder;
    const std::string name = "nel\xC2\x85"
                             "ls\xE2\x80\xA8"
                             "ps\xE2\x80\xA9"
                             "csi\xC2\x9B"
                             "2Jc1\xC2\x80\xC2\x9F"
                             "nbsp\xC2\xA0"
                             "u2027\xE2\x80\xA7"
                             "u202A\xE2\x80\xAA"
                             "u011b\xC4\x9B"
                             "e\xCC\x81.txt";
    const std::string shown = "nel?ls?ps?csi?2Jc1??nbsp\xC2\xA0u2027\xE2\x80\xA7"
                              "u202A\xE2\x80\xAA"
                              "u011b\xC4\x9B"
                              "e\xCC\x81.txt";
    const std::string file = folder.file(name);
    setTimes(file, kWinterWrite, kSummerAccess);
    Invocation run;
    run.args = {file};
    run.locale = "C.UTF-8"; // Wine reaches a non-ASCII Unix name only so
    EXPECT_EQ(reportOf(run),
              fullReport(folder / shown, "32", creationText(file, kWinterWriteText, kBerlin),
                         kWinterWriteText, kSummerAccessText));
}

// Redirected, the report's bytes are the name's UTF-8 bytes, as in the Linux build.
TEST(Names, OutsideAnySingleByteCodePageAreOpenedAndEchoed)
{
    Folder folder;
    for (const char* name : kWideNames) {
        const std::string file = folder.file(name);
        setTimes(file, kWinterWrite, kSummerAccess);
        Invocation run;
        run.args = {file};
        run.locale = "C.UTF-8";
        Lines lines = reportOf(run);
        EXPECT_EQ(lines, fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin),
                                    kWinterWriteText, kSummerAccessText))
            << name;
        if (!have(kLinuxTool))
            continue;
        Invocation linux = run;
        linux.tool = gOptions.linuxTool;
        linux.native = true;
        Lines linuxLines = reportOf(linux);
        ASSERT_EQ(lines.size(), 9u) << name;
        ASSERT_EQ(linuxLines.size(), 9u) << name;
        lines.erase(lines.begin() + 6);
        linuxLines.erase(linuxLines.begin() + 6);
        EXPECT_EQ(lines, linuxLines) << name;
    }
}

} // namespace
