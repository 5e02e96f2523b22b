// The report table on FUSE: files on a Windows disk, an NTFS volume read
// through ntfs-3g, whose record wins; and pass-through file systems: bindfs
// finds a file by its path for every call and hands on the inode numbers of
// the file systems below it.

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

// A fresh NTFS volume in an image file, mounted with ntfs-3g through FUSE for
// the lifetime of the object. `skipReason` is set where this machine cannot
// mount one (kNtfs3g's reason, which the case needs).
class NtfsVolume : public ImageVolume {
public:
    NtfsVolume()
        : ImageVolume(kNtfs3g.whyNot(), "mkntfs -F -Q -q", "ntfs-3g",
                      "mkntfs (Debian package ntfs-3g) cannot make a volume",
                      "ntfs-3g cannot mount the volume")
    {
    }
};

// Sets what Windows would have left in the volume's record.
void setRecord(const std::string& path, std::uint32_t word, std::uint64_t created)
{
    const std::string attrib = bigEndian(word, 4);
    const std::string crtime = bigEndian(created, 8);
    ASSERT_EQ(setxattr(path.c_str(), "system.ntfs_attrib_be", attrib.data(), attrib.size(), 0), 0)
        << path << ": " << std::strerror(errno);
    ASSERT_EQ(setxattr(path.c_str(), "system.ntfs_crtime_be", crtime.data(), crtime.size(), 0), 0)
        << path << ": " << std::strerror(errno);
}

TEST(NtfsVolume, WhatTheVolumeRecordsWins)
{
    NEED(kLinuxNtfsRecords, kNativeByteOrder, kNtfs3g);
    NtfsVolume volume;
    ASSERT_TRUE(volume.mounted()) << volume.error();

    struct Case {
        const char* name;
        std::uint32_t word;
        std::uint64_t created;
        const char* shownWord;
        const char* shownCreated;
        std::string dosAttrib; // a share's record beside the volume's, when not empty
    };
    const Case cases[] = {
        {"read-only-hidden-system", 0x27, fileTimeTicks(utc(2004, 3, 5, 8, 7, 3)), "39",
         "5.3.2004/9.7.3.0/5", ""},
        {"empty-word", 0, fileTimeTicks(kWinterWrite), "128", kWinterWriteText.c_str(), ""},
        {".dotfile", 0x20, fileTimeTicks(kWinterWrite), "32", kWinterWriteText.c_str(), ""},
        // Bits a share's record would drop (TEMPORARY) are shown as the volume keeps them.
        {"temporary-offline-not-indexed", 0x3120, fileTimeTicks(kWinterWrite), "12576",
         kWinterWriteText.c_str(), ""},
        {"before-1970", 0x20, fileTimeTicks(utc(1969, 7, 20, 20, 17, 40, 123456700)), "32",
         "20.7.1969/21.17.40.123/0", ""},
        {"1601", 0x20, 0, "32", "1.1.1601/1.0.0.0/1", ""}, // in CET: Berlin's rule of today
        {"top-bit", 0x20, std::uint64_t{1} << 63, "32", "invalid time", ""},
        {"share-record-too", 0x21, fileTimeTicks(kWinterWrite), "33", kWinterWriteText.c_str(),
         version5Value(0x11, 0x06, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))},
    };
    for (const Case& c : cases) {
        const std::string file = volume / c.name;
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << file;
        close(fd);
        if (!c.dosAttrib.empty()) {
            ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, c.dosAttrib));
        }
        setRecord(file, c.word, c.created);
        setTimes(file, kWinterWrite, kSummerAccess);
        EXPECT_EQ(report({file}), fullReport(file, c.shownWord, c.shownCreated, kWinterWriteText,
                                             kSummerAccessText))
            << c.name;
    }

    // With no descriptor free beyond the held file's, the record still shows
    // (qemu-user and AddressSanitizer's run-time need descriptors of their own).
    if (gOptions.emulator.empty() && !gOptions.sanitized) {
        Invocation run;
        run.args = {volume / cases[0].name};
        run.wrapper = {"sh", "-c", "ulimit -n 4 && exec \"$0\" \"$@\""};
        EXPECT_EQ(reportOf(run), fullReport(run.args[0], "39", "5.3.2004/9.7.3.0/5",
                                            kWinterWriteText, kSummerAccessText))
            << "ulimit -n 4";
    }

    // Its statfs interrupted once, which is asked again: the volume's record.
    // Failing (a FUSE daemon's may), where the medium cannot be told: no file
    // the report can be made of.
    if (have(kTracer)) {
        Folder folder;
        const std::string trace = folder / "trace";
        const std::string file = volume / cases[0].name;
        const std::pair<const char*, Lines> faults[] = {
            {"EINTR",
             fullReport(file, "39", "5.3.2004/9.7.3.0/5", kWinterWriteText, kSummerAccessText)},
            {"EIO", notFound(file)},
        };
        for (const auto& [error, expected] : faults) {
            Invocation run;
            run.args = {file};
            run.wrapper = tracer(trace, kFstatfsCalls,
                                 {std::string(kFstatfsCalls) + ":error=" + error + ":when=1"});
            EXPECT_EQ(reportOf(run), expected) << "statfs " << error;
            EXPECT_EQ(injectedCalls(traceOf(trace), "statfs"), 1) << "statfs " << error;
        }
    }

    // A link on the volume is itself a reparse point; the report shows its target.
    const std::string link = volume / "link";
    ASSERT_EQ(symlink("read-only-hidden-system", link.c_str()), 0);
    EXPECT_EQ(report({link}),
              fullReport(link, "39", "5.3.2004/9.7.3.0/5", kWinterWriteText, kSummerAccessText));

    const std::string folder = volume / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(report({folder}), notFound(folder));
    if (!have(kTracer))
        GTEST_SKIP() << "the interrupted and failing statfs: " << kTracer.whyNot();
}

// A file of the source with a record of its own and the times given.
void recordedFile(const std::string& path, std::uint32_t word, Instant created, Instant modified,
                  Instant accessed)
{
    std::ofstream(path) << "a line\n";
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(path, version5Value(0x11, word, fileTimeTicks(created))));
    setTimes(path, modified, accessed);
}

// Two files whose places another program keeps exchanging, seen through
// bindfs: a report shows one file's word, creation time and times, never
// one file's with the other's. With the kernel's /proc the records are read
// through the held file, which bindfs finds by its path at each call;
// without it, through a name that leads to one of two files with the same
// device and inode.
const Instant kLaterWrite = utc(2010, 1, 1, 0, 0, 0);
const Instant kLaterAccess = utc(2011, 1, 1, 0, 0, 0);

// The files `first` and `second` of the mount, recorded, the second with
// later times.
void twoRecordedFiles(const PassThrough& mount, const std::string& first, const std::string& second)
{
    ASSERT_NO_FATAL_FAILURE(recordedFile(mount.source(first), 0x21, utc(2001, 2, 3, 4, 5, 6),
                                         kWinterWrite, kSummerAccess));
    ASSERT_NO_FATAL_FAILURE(recordedFile(mount.source(second), 0x06, utc(1999, 1, 1, 0, 0, 0),
                                         kLaterWrite, kLaterAccess));
}

// How many reports of the view's `name` mix the two files while another
// program keeps exchanging the sources' `one` and `other`.
int mixedWhileExchanged(const PassThrough& mount, const std::string& one, const std::string& other,
                        const std::string& name, const std::vector<std::string>& wrapper)
{
    const std::string laterTexts[] = {"1.1.2010/1.0.0.0/5", "1.1.2011/1.0.0.0/6"};
    const std::string shown = mount.view(name);
    // The two files' reports: each with its record, and derived (no birth
    // time shows through bindfs: the earliest time, the last write).
    const std::vector<Lines> reports = {
        fullReport(shown, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText),
        fullReport(shown, "6", "1.1.1999/1.0.0.0/5", laterTexts[0], laterTexts[1]),
        fullReport(shown, "32", kWinterWriteText, kWinterWriteText, kSummerAccessText),
        fullReport(shown, "32", laterTexts[0], laterTexts[0], laterTexts[1]),
    };
    const std::string a = mount.source(one);
    const std::string b = mount.source(other);
    const pid_t exchanger = fork();
    if (exchanger == 0) {
        for (;;)
            renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
    if (exchanger < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    const int mixed = mixedReports(shown, reports, wrapper, 300);
    kill(exchanger, SIGKILL);
    waitpid(exchanger, nullptr, 0);
    return mixed;
}

// Two files of one folder exchanged, with the kernel's /proc.
TEST(PassThrough, OneFileOneReportWhileNamesAreSwapped)
{
    NEED(kLinuxRecords, kBindfs);
    PassThrough mount;
    ASSERT_TRUE(mount.mounted()) << mount.error();
    ASSERT_NO_FATAL_FAILURE(twoRecordedFiles(mount, "t", "u"));
    EXPECT_EQ(mixedWhileExchanged(mount, "t", "u", "t", {}), 0);
}

// A name that leads to a/f or to b/f, which bindfs shows with one device and
// one inode, without /proc.
TEST(PassThrough, WithoutProcOneFileOneReportWhileLinksAreSwapped)
{
    NEED(kWithoutProc, kBindfs);
    PassThrough mount;
    ASSERT_TRUE(mount.mounted()) << mount.error();
    ASSERT_NO_FATAL_FAILURE(twoRecordedFiles(mount, "a/f", "b/f"));
    ASSERT_EQ(statOf(mount.view("a/f")).stx_ino, statOf(mount.view("b/f")).stx_ino);
    ASSERT_EQ(symlink("a/f", mount.source("n").c_str()), 0);
    ASSERT_EQ(symlink("b/f", mount.source("m").c_str()), 0);
    EXPECT_EQ(mixedWhileExchanged(mount, "n", "m", "n", withoutProc()), 0);
}

// bindfs keeps what it said of a name for a while (its entry and attribute
// timeouts, a minute here): where another file was put in the name's place
// underneath since the name's last report, or the file was removed, the
// open is asked of bindfs itself. The report is of the file the name leads
// to now, or of the one it led to, whole; or "file not found" where there is
// none.
TEST(PassThrough, WhatTheKernelKeepsOfANameIsAskedAgain)
{
    NEED(kLinuxStatus, kBindfs);
    PassThrough mount("-o entry_timeout=60,attr_timeout=60");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    ASSERT_NO_FATAL_FAILURE(twoRecordedFiles(mount, "t", "u"));
    const std::string name = mount.view("t");
    const std::string laterTexts[] = {"1.1.2010/1.0.0.0/5", "1.1.2011/1.0.0.0/6"};
    const Lines first =
        fullReport(name, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText);
    const Lines second = fullReport(name, "6", "1.1.1999/1.0.0.0/5", laterTexts[0], laterTexts[1]);
    ASSERT_EQ(report({name}), first);
    ASSERT_EQ(rename(mount.source("u").c_str(), mount.source("t").c_str()), 0);
    const Lines replaced = report({name});
    EXPECT_TRUE(replaced == second || replaced == first)
        << "another file in its place: " << ::testing::PrintToString(replaced);
    ASSERT_EQ(report({name}), replaced);
    ASSERT_EQ(unlink(mount.source("t").c_str()), 0);
    const Lines removed = report({name});
    EXPECT_TRUE(removed == notFound(name) || removed == replaced)
        << "removed: " << ::testing::PrintToString(removed);
}

// Another program exchanges the file with another underneath just after the
// open, and back after the first reading: bindfs finds a file by its path at
// every call, so the first reading, statuses and record, is all of the
// other file, which is not the file held; it is read again, and the report
// is the held file's: with its record, or derived where every reading met a
// change (on a busy machine the exchange back may come later).
TEST(PassThrough, AReadingOfAnotherFileIsReadAgain)
{
    NEED(kLinuxRecords, kTracer, kBindfs);
    PassThrough mount;
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string t = mount.source("t");
    const std::string u = mount.source("u");
    const auto exchange = [&] {
        renameat2(AT_FDCWD, t.c_str(), AT_FDCWD, u.c_str(), RENAME_EXCHANGE);
    };
    Folder folder;
    const std::string trace = folder / "trace";
    // The statuses asked of bindfs itself: the open's, and each reading's two.
    const std::vector<std::string> asked = {"statx(", "AT_STATX_FORCE_SYNC", kCallMade};
    Invocation run;
    run.args = {mount.view("t")};
    run.wrapper = tracer(trace, "statx", {"statx:delay_exit=200000"});
    for (int tries = 0; tries < kStepTries; ++tries) {
        // (A run whose steps came too late may leave them exchanged.)
        std::remove(t.c_str());
        std::remove(u.c_str());
        ASSERT_NO_FATAL_FAILURE(twoRecordedFiles(mount, "t", "u"));
        Lines lines;
        if (!reportWithSteps(trace, {{asked, exchange}, {asked, [] {}}, {asked, exchange}}, run,
                             &lines))
            continue;
        const std::vector<Lines> held = {
            fullReport(mount.view("t"), "33", "3.2.2001/5.5.6.0/6", kWinterWriteText,
                       kSummerAccessText),
            fullReport(mount.view("t"), "32", kWinterWriteText, kWinterWriteText,
                       kSummerAccessText),
        };
        EXPECT_NE(std::find(held.begin(), held.end(), lines), held.end())
            << "not the held file's report: " << ::testing::PrintToString(lines);
        return;
    }
    GTEST_SKIP() << kStepsTooLate;
}

} // namespace
