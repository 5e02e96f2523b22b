// The report table: the attribute word, by mode and name, of links and of
// special files, and what Windows clients of a file share stored in
// user.DOSATTRIB.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The word is text in decimal, as the report prints it: "33" is 0x21.
struct WordCase {
    const char* name;
    mode_t mode;
    const char* word;
};

TEST(Attributes, RegularFilesByModeAndName)
{
    // 32 is the base for a regular file, 1 is added when no write bit is set and 2 for a leading
    // dot, so ".dot-readonly" is 35. Mode 0464 denies the owner writing but allows the group, and
    // that is enough for 32.
    const WordCase cases[] = {
        {"plain", 0644, "32"},     {"group-writable", 0464, "32"}, {"readonly", 0444, "33"},
        {"no-bits", 0000, "33"},   {".dotfile", 0644, "34"},       {".dot-readonly", 0444, "35"},
        {"script.sh", 0755, "32"},
    };
    Folder folder;
    for (const WordCase& c : cases) {
        const std::string file = folder.file(c.name, c.mode);
        // Fixed times make the write and access lines constants. The creation line is worked out
        // per file by creationText(), since a birth time cannot be set this way.
        setTimes(file, kWinterWrite, kSummerAccess);
        EXPECT_EQ(report({file}),
                  fullReport(file, c.word, creationText(file, kWinterWriteText, kBerlin),
                             kWinterWriteText, kSummerAccessText))
            << c.name;
    }
}

TEST(Attributes, RelativeNamesAsGiven)
{
    Folder folder;
    // The folder must exist before the file inside it can be made.
    mkdir((folder / ".hidden-dir").c_str(), 0755);
    const std::string file = folder.file(".hidden-dir/visible");
    folder.file(".hidden");
    // Only the last part of the path decides about hiding: a visible file in a hidden folder stays
    // 32, and "./" or "../" on the way to a dot file changes nothing.
    for (const auto& [path, word] :
         std::vector<std::pair<std::string, std::string>>{{".hidden-dir/visible", "32"},
                                                          {"./.hidden", "34"},
                                                          {".hidden-dir/../.hidden", "34"}}) {
        Invocation run;
        run.args = {path};
        // The paths are relative, so the tool finds the files only when it runs in this folder.
        run.cwd = folder.path();
        const Lines lines = reportOf(run);
        ASSERT_GE(lines.size(), 5u) << path;
        // The path is echoed exactly as it was typed, not made absolute or shortened.
        EXPECT_EQ(lines[3], "Reading attributes from: " + path);
        EXPECT_EQ(lines[4], "Atributes:" + word) << path;
    }
}

TEST(Attributes, SymbolicLinksShowTheTarget)
{
    Folder folder;
    // Without a write bit the target gives 33, which differs from the 32 of an ordinary file.
    const std::string target = folder.file("target", 0444);
    setTimes(target, kWinterWrite, kSummerAccess);
    const std::string link = folder / "link";
    const std::string dotLink = folder / ".link";
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    // This link points to the other link, so the report has to follow two steps to reach the
    // target.
    ASSERT_EQ(symlink("link", dotLink.c_str()), 0);
    // The link's own times differ from the target's; the report shows the target's.
    setTimes(link, utc(2010, 1, 1, 0, 0, 0), utc(2010, 1, 1, 0, 0, 0), AT_SYMLINK_NOFOLLOW);
    // Taken from the target, because that is the file whose creation time both reports must show.
    const std::string created = creationText(target, kWinterWriteText, kBerlin);
    EXPECT_EQ(report({link}), fullReport(link, "33", created, kWinterWriteText, kSummerAccessText));
    // HIDDEN comes from the name as given, not from the target's name.
    EXPECT_EQ(report({dotLink}),
              fullReport(dotLink, "35", created, kWinterWriteText, kSummerAccessText));
}

// A FIFO with no writer would block a reading open; devices must not be touched.
TEST(Attributes, SpecialFilesAreReportedWithoutBlocking)
{
    Folder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    setTimes(fifo, kWinterWrite, kSummerAccess);

    const std::string socketPath = folder / "socket";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf never writes past sun_path and always ends it with a NUL; a path that is too long
    // would be cut.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // bind() creates the socket's file, so its times can be set only after this.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    setTimes(socketPath, kWinterWrite, kSummerAccess);

    if (gOptions.wine) {
        // Wine opens a FIFO or a device but fails both its attribute query and
        // its time read: the all-bits-set word, then the report ends after the
        // times header. A socket it does not open at all.
        for (const std::string& path : {fifo, std::string("/dev/null")})
            EXPECT_EQ(report({path}), withBanner({"Reading attributes from: " + path,
                                                  "Atributes:4294967295", kTimesHeader}))
                << path;
        EXPECT_EQ(report({socketPath}), notFound(socketPath));
    } else {
        // 1024 is 0x400, the word for a file that is neither regular nor a folder.
        for (const std::string& path : {fifo, socketPath})
            EXPECT_EQ(report({path}),
                      fullReport(path, "1024", creationText(path, kWinterWriteText, kBerlin),
                                 kWinterWriteText, kSummerAccessText))
                << path;
        // The times of /dev/null belong to the machine and cannot be predicted, so only the number
        // of lines and the word are checked.
        const Lines device = report({"/dev/null"});
        ASSERT_EQ(device.size(), 9u);
        EXPECT_EQ(device[4], "Atributes:1024");
    }
    close(sock);
}

// `value` with NUL bytes after it up to `size` bytes.
std::string padded(std::string value, std::size_t size)
{
    // resize() would also shorten, so size must be at least the length of the value.
    value.resize(size, '\0');
    return value;
}

TEST(StoredAttributes, WhatWindowsClientsSeeWins)
{
    NEED(kLinuxShareRecords);
    struct Case {
        const char* name;
        // A std::string and not a C string, because the padded values contain NUL bytes that must
        // be written too.
        std::string value;
        const char* word;
        const char* created; // null: the birth time
    };
    // 04:05:06 UTC is 5:05:06 in Berlin in winter, and 789999999 ns are truncated to 789 ms. The 6
    // at the end of the expected text is the weekday, Saturday.
    const std::uint64_t stored = fileTimeTicks(utc(2001, 2, 3, 4, 5, 6, 789999999));
    // A stored word replaces the one derived from the mode: "0x4" shows 4, not 36. A leading dot
    // still adds 2, so 0x20 on ".v5-dotfile" shows 34. Flag 0x10 brings in the stored creation
    // time, and without it the file's own is shown. Text is read as hexadecimal with or without a
    // prefix. "0xzz" yields 0 and so 128, while "junk" is ignored and leaves 32. At 257 bytes a
    // record that works at 256 is ignored.
    const Case cases[] = {
        {"v5", version5Value(0x11, 0x21, stored), "33", "3.2.2001/5.5.6.789/6"},
        {"v5-attrib-only", version5Value(0x01, 0x21, stored), "33", nullptr},
        {"v5-top-bit", version5Value(0x11, 0x20, ~std::uint64_t{0}), "32", "invalid time"},
        {".v5-dotfile", version5Value(0x11, 0x20, stored), "34", "3.2.2001/5.5.6.789/6"},
        {"v5-no-attrib-flag", version5Value(0x10, 0x21, stored), "33", "3.2.2001/5.5.6.789/6"},
        {"plain", "0x4", "4", nullptr},
        {"plain-normal", "0x80", "128", nullptr},
        {"plain-capital-x", "0X21", "33", nullptr},
        {"plain-blank-no-prefix", " 21", "33", nullptr},
        {"plain-junk-after", "0x21junk", "33", nullptr},
        {"plain-no-digit", "0xzz", "128", nullptr},
        {"garbage", "junk", "32", nullptr},
        // Servers read at most 256 bytes.
        {"largest", padded(version5Value(0x11, 0x21, stored), 256), "33", "3.2.2001/5.5.6.789/6"},
        {"one-byte-too-long", padded(version5Value(0x11, 0x21, stored), 257), "32", nullptr},
        {"too-long", std::string(300, '0'), "32", nullptr},
    };
    Folder folder;
    for (const Case& c : cases) {
        const std::string file = folder.file(c.name);
        setTimes(file, kWinterWrite, kSummerAccess);
        // A failed ASSERT inside a helper leaves only the helper. This wrapper ends the test as
        // well, so no report is compared for a file without its record.
        ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, c.value));
        const std::string created =
            c.created != nullptr ? c.created : creationText(file, kWinterWriteText, kBerlin);
        // The record affects the word and the creation time; the write and access times must still
        // be the file's own.
        EXPECT_EQ(report({file}),
                  fullReport(file, c.word, created, kWinterWriteText, kSummerAccessText))
            << c.name;
    }
}

} // namespace
