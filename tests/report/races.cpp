// The report table's races: another program changes the file, its name, its
// record, its mode or its folder while the report runs (at a step of
// strace's trace of the tool, where it must come at one), or copies it up in
// an overlay: a report is of one file at one moment.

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
#include <functional>
#include <optional>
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

// While the report holds the file open, its name answers for that file, as
// on Windows, where an open file without delete sharing keeps its name: a
// report never shows one file's word with another's times. Another process
// keeps moving two files and a folder under one name; the open is held 20 ms
// before the word is asked for.
TEST(Open, OneFileOneReportWhileTheNameIsSwapped)
{
    NEED(kLinuxHeldName, kTracer);
    Folder folder;
    const std::string trace = folder / "trace";
    const std::string name = folder / "swapped";
    const std::string writable = folder.file("writable", 0644);
    const std::string readOnly = folder.file("read-only", 0444);
    const std::string dir = folder / "dir";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    setTimes(writable, kWinterWrite, kSummerAccess);
    setTimes(readOnly, utc(2010, 1, 1, 0, 0, 0), utc(2011, 1, 1, 0, 0, 0));
    // Both with a stored record (stored while the file may be written, as one
    // who is not root may store one): a report shows the held file's.
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(writable, version5Value(0x11, 0x21, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    chmod(readOnly.c_str(), 0644);
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(readOnly, version5Value(0x11, 0x06, fileTimeTicks(utc(1999, 1, 1, 0, 0, 0)))));
    chmod(readOnly.c_str(), 0444);
    // A rename keeps the file's times, its birth time too. Each file's report
    // with its record, and derived: where every reading met a rename (a
    // rename moves the held file's change time), as on a busy machine, or
    // where the records are read through the name (without /proc, or under
    // qemu-user, which hands on no mount numbers), which led elsewhere.
    const std::string readOnlyTimes[] = {"1.1.2010/1.0.0.0/5", "1.1.2011/1.0.0.0/6"};
    const std::vector<Lines> shown = {
        fullReport(name, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText),
        fullReport(name, "6", "1.1.1999/1.0.0.0/5", readOnlyTimes[0], readOnlyTimes[1]),
        fullReport(name, "32", creationText(writable, kWinterWriteText, kBerlin), kWinterWriteText,
                   kSummerAccessText),
        fullReport(name, "33", creationText(readOnly, "", kBerlin), readOnlyTimes[0],
                   readOnlyTimes[1]),
    };
    const pid_t swapper = fork();
    if (swapper == 0) {
        for (;;) {
            for (const std::string& home : {writable, dir, readOnly}) {
                if (rename(home.c_str(), name.c_str()) == 0) {
                    usleep(3000);
                    rename(name.c_str(), home.c_str());
                }
            }
        }
    }
    ASSERT_GT(swapper, 0);
    // The name leads to the folder, or to nothing between two renames, for
    // some of the runs: those are "file not found".
    int mixed = 0;
    int notFoundRuns = 0;
    std::vector<int> each(shown.size());
    for (int i = 0; i < 30; ++i) {
        Invocation run;
        run.args = {name};
        run.wrapper =
            tracer(trace, kFstatfsCalls, {std::string(kFstatfsCalls) + ":delay_exit=20000"});
        const Lines lines = reportOf(run);
        if (lines == notFound(name)) {
            ++notFoundRuns;
            continue;
        }
        EXPECT_GE(injectedCalls(traceOf(trace), "fstatfs"), 1) << "the open was not held";
        const auto which = std::find(shown.begin(), shown.end(), lines);
        if (which == shown.end()) {
            ++mixed;
            ADD_FAILURE() << "a report that is no one file's: " << ::testing::PrintToString(lines);
        } else {
            ++each[static_cast<std::size_t>(which - shown.begin())];
        }
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    std::printf("of 30 reports of %s: %d %d with their records, %d %d derived, %d not found, "
                "%d of no one file\n",
                name.c_str(), each[0], each[1], each[2], each[3], notFoundRuns, mixed);
    EXPECT_EQ(mixed, 0);
    EXPECT_LT(notFoundRuns, 30) << "no run found a file under the name";
}

// Another program keeps exchanging the name and another file
// (renameat2 RENAME_EXCHANGE), each with a record of its own, while the
// report runs without /proc: a report shows one file's word, creation time
// and times, never one file's with the other's. Where the name led elsewhere
// at every try, or the file moved while its records were read, the records
// are passed over and the word is derived: always, while the exchanges
// follow each other without a pause; with pauses, records show.
TEST(Open, WithoutProcOneFileOneReportWhileTheNameIsExchanged)
{
    NEED(kWithoutProc);
    Folder folder;
    const std::string name = folder.file("t");
    const std::string other = folder.file("u", 0444);
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(name, version5Value(0x11, 0x21, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(other, version5Value(0x11, 0x06, fileTimeTicks(utc(1999, 1, 1, 0, 0, 0)))));
    setTimes(name, kWinterWrite, kSummerAccess);
    setTimes(other, utc(2010, 1, 1, 0, 0, 0), utc(2011, 1, 1, 0, 0, 0));
    // Each file's report under the name, from its record and derived.
    const std::string otherTimes[] = {"1.1.2010/1.0.0.0/5", "1.1.2011/1.0.0.0/6"};
    const std::vector<Lines> reports = {
        fullReport(name, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText),
        fullReport(name, "6", "1.1.1999/1.0.0.0/5", otherTimes[0], otherTimes[1]),
        fullReport(name, "32", creationText(name, kWinterWriteText, kBerlin), kWinterWriteText,
                   kSummerAccessText),
        fullReport(name, "33", creationText(other, "", kBerlin), otherTimes[0], otherTimes[1]),
    };
    // Under qemu-user a report takes thirty times as long, and so do the pauses.
    const int pause = gOptions.emulator.empty() ? 2000 : 60000;
    for (const int pauseUs : {0, pause}) {
        const pid_t exchanger = fork();
        if (exchanger == 0) {
            for (;;) {
                renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
                if (pauseUs > 0)
                    usleep(static_cast<useconds_t>(pauseUs));
            }
        }
        ASSERT_GT(exchanger, 0);
        std::vector<int> shown;
        EXPECT_EQ(mixedReports(name, reports, withoutProc(), pauseUs > 0 ? 100 : 300, &shown), 0)
            << "exchanges " << pauseUs << " us apart";
        kill(exchanger, SIGKILL);
        waitpid(exchanger, nullptr, 0);
        if (pauseUs > 0) {
            EXPECT_GT(shown[0] + shown[1], 0) << "no report showed a record";
        }
    }
}

// Where the change time does not move (whole seconds), another program keeps
// setting the modification time alone, a second later each time, on a file
// whose access time lies in 2030: with no birth time, the creation time is
// the earliest of the three, always the modification time, so every report
// shows the same time twice, never the times of two moments.
TEST(Open, OneMomentWhereTheChangeTimeStandsStill)
{
    NEED(kLinuxStatus, kLoopMount);
    const WholeSecondVolume volume;
    ASSERT_TRUE(volume.mounted()) << volume.error();
    const std::string file = volume / "moving";
    ASSERT_EQ(shell("echo sample >'" + file + "'"), 0);
    setTimes(file, utc(2001, 9, 9, 0, 0, 0), utc(2030, 1, 1, 0, 0, 0));
    ASSERT_EQ(statOf(file).stx_mask & STATX_BTIME, 0u) << "the volume shows birth times";
    const pid_t writer = fork();
    if (writer == 0) {
        const std::int64_t start = utc(2001, 9, 9, 0, 0, 0).seconds;
        for (std::int64_t n = 0;; ++n) {
            const timespec times[2] = {{0, UTIME_OMIT}, {start + n % 100000, 0}};
            utimensat(AT_FDCWD, file.c_str(), times, 0);
        }
    }
    ASSERT_GT(writer, 0);
    std::vector<std::vector<std::string>> wrappers = {{}};
    if (have(kWithoutProc))
        wrappers.push_back(withoutProc());
    for (const std::vector<std::string>& wrapper : wrappers) {
        int unsound = 0;
        const int runs = racingRuns(200);
        for (int i = 0; i < runs; ++i) {
            Invocation run;
            run.args = {file};
            run.wrapper = wrapper;
            const Lines lines = reportOf(run);
            if (lines.size() != 9u || lines[6].substr(9) != lines[7].substr(10)) {
                if (++unsound <= 3)
                    ADD_FAILURE() << "two moments: " << ::testing::PrintToString(lines);
            }
        }
        std::printf("of %d reports of %s%s: %d of two moments\n", runs, file.c_str(),
                    wrapper.empty() ? "" : " without /proc", unsound);
        EXPECT_EQ(unsound, 0) << (wrapper.empty() ? "with /proc" : "without /proc");
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

// Another process keeps its descriptor 3 swapping between two files, each
// with a record of its own, and its folder of descriptors (or its whole
// /proc folder) is mounted over the tool's, as whoever prepares a
// container's mounts can: the tool's descriptor 3 is the first file's, and
// its report is of that file alone, never with the other's word.
TEST(Open, AnotherProcessesDescriptorsMountedOverTheToolsAreNotTrusted)
{
    NEED(kWithoutProc);
    Folder folder;
    const std::string file = folder.file("mine");
    const std::string other = folder.file("other");
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(file, version5Value(0x11, 0x21, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(other, version5Value(0x11, 0x26, fileTimeTicks(utc(2002, 2, 3, 4, 5, 6)))));
    setTimes(file, kWinterWrite, kSummerAccess);
    setTimes(other, utc(2002, 1, 1, 0, 0, 0), utc(2002, 1, 1, 0, 0, 0));
    const std::vector<Lines> reports = {
        fullReport(file, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText),
        fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin), kWinterWriteText,
                   kSummerAccessText),
    };
    const pid_t swapper = fork();
    if (swapper == 0) {
        // Above 3, which both take in turn.
        const int mine = fcntl(open(file.c_str(), O_RDONLY), F_DUPFD, 10);
        const int others = fcntl(open(other.c_str(), O_RDONLY), F_DUPFD, 10);
        for (;;) {
            dup2(mine, 3);
            dup2(others, 3);
        }
    }
    ASSERT_GT(swapper, 0);
    const std::string theirs = "/proc/" + std::to_string(swapper);
    const std::pair<const char*, std::string> cases[] = {
        {"its folder of descriptors over the tool's", "mount --bind " + theirs + "/fd /proc/$$/fd"},
        {"its /proc folder over the tool's", "mount --bind " + theirs + " /proc/$$"},
    };
    for (const auto& [what, mount] : cases) {
        const std::vector<std::string> wrapper = {"unshare",
                                                  "--mount",
                                                  "--propagation",
                                                  "unchanged",
                                                  "sh",
                                                  "-c",
                                                  "mount --make-private /proc && " + mount +
                                                      " && exec \"$0\" \"$@\""};
        EXPECT_EQ(mixedReports(file, reports, wrapper, 200), 0) << what;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
}

// Another program keeps rewriting the file's stored record, between two
// records with words and creation times of their own: a report shows one
// record's word with its own creation time, or the derived word with the
// birth time, never one record's word with the other's time.
TEST(Open, ARecordRewrittenDuringTheReportIsShownWhole)
{
    NEED(kLinuxRecords);
    Folder folder;
    const std::string file = folder.file("rewritten");
    setTimes(file, kWinterWrite, kSummerAccess);
    const std::string values[] = {
        version5Value(0x11, 0x21, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6))),
        version5Value(0x11, 0x06, fileTimeTicks(utc(1999, 1, 1, 0, 0, 0))),
    };
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, values[0]));
    const std::vector<Lines> reports = {
        fullReport(file, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText),
        fullReport(file, "6", "1.1.1999/1.0.0.0/5", kWinterWriteText, kSummerAccessText),
        fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin), kWinterWriteText,
                   kSummerAccessText),
    };
    const pid_t writer = fork();
    if (writer == 0) {
        for (;;) {
            for (const std::string& value : values)
                setxattr(file.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0);
        }
    }
    ASSERT_GT(writer, 0);
    const int mixed = mixedReports(file, reports, {}, 300);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(mixed, 0);
}

// A record is read again, and a name looked at again, where the first try
// met a change: another program changes the file once while its records are
// read, or moves its folder away while the file is looked for by its name
// (without /proc), and back after the second look, before the last. Each report shows the
// file's record. A file read meanwhile, where there is no birth time and the
// creation time is the earliest of its times, is one moment's too: its
// creation time is never the access time that the read moved.
TEST(Open, OneChangeWhileTheRecordsAreReadIsReadAgain)
{
    NEED(kLinuxRecords, kTracer);
    Folder folder;
    const std::string trace = folder / "trace";
    const std::string dir = folder / "d";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string file = folder.file("d/t");
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(file, version5Value(0x11, 0x22, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    setTimes(file, kWinterWrite, kSummerAccess);
    const Lines recorded =
        fullReport(file, "34", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText);
    const std::string moved = folder / "moved";
    const std::string folderOpen = "/d\", O_RDONLY|O_CLOEXEC|O_PATH|O_DIRECTORY";
    // A file with no record on a volume without birth times, last accessed
    // before its last write: a read moves its earliest time.
    const WholeSecondVolume volume;
    if (volume.skipReason().empty()) {
        ASSERT_TRUE(volume.mounted()) << volume.error();
    }
    const std::string unrecorded = volume / "read";
    const auto readMoment = [&] {
        return fullReport(unrecorded, "32", "1.1.2010/1.0.0.0/5", "1.1.2010/1.0.0.0/5",
                          localText(statOf(unrecorded).stx_atime, kBerlin));
    };
    if (volume.mounted()) {
        ASSERT_EQ(shell("echo sample >'" + unrecorded + "'"), 0);
        setTimes(unrecorded, utc(2010, 1, 1, 0, 0, 0), kWinterWrite);
    }
    struct Case {
        const char* what;
        std::string whyNot; // why the case cannot run here, or ""
        std::vector<std::string> wrapper;
        std::vector<TraceStep> steps;
        std::string name = {};                // empty: the recorded file's
        std::function<Lines()> expected = {}; // the report after the run; empty: its record
    };
    // Through /proc/self/fd (getxattr), or the file opened again (fgetxattr).
    const std::string xattrCalls = "getxattr,fgetxattr";
    const Case cases[] = {
        {"the file changed (chmod) while its record is read the first time",
         "",
         tracer(trace, xattrCalls, {xattrCalls + ":delay_enter=300000:when=1"}),
         {{{"getxattr(", "user.DOSATTRIB"}, [&] { chmod(file.c_str(), 0644); }}}},
        {"the file read while its record is read the first time",
         volume.mounted() ? "" : volume.skipReason(),
         tracer(trace, xattrCalls, {xattrCalls + ":delay_enter=300000:when=1"}),
         {{{"getxattr(", "user.DOSATTRIB"}, [&] { std::ifstream(unrecorded).get(); }}},
         unrecorded,
         readMoment},
        {"its folder moved away while the file is looked for by name, twice",
         gOptions.emulator.empty() ? kWithoutProc.whyNot()
                                   : "under qemu-user every open of qemu's own is delayed too, "
                                     "more than a run may take on some CPUs",
         [&] {
             std::vector<std::string> words = withoutProc();
             const std::vector<std::string> traced = tracer(
                 trace, std::string(kFstatfsCalls) + ",openat",
                 {std::string(kFstatfsCalls) + ":delay_enter=300000", "openat:delay_enter=100000"});
             words.insert(words.end(), traced.begin(), traced.end());
             return words;
         }(),
         {{{"fstatfs"}, [&] { rename(dir.c_str(), moved.c_str()); }},
          {{folderOpen, "ENOENT"}, [] {}},
          {{folderOpen, "ENOENT"}, [&] { rename(moved.c_str(), dir.c_str()); }}}},
    };
    std::string skipped;
    for (const Case& c : cases) {
        if (!c.whyNot.empty()) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.what + ": " + c.whyNot;
            continue;
        }
        Invocation run;
        run.args = {c.name.empty() ? file : c.name};
        run.wrapper = c.wrapper;
        Lines lines;
        bool tested = false;
        for (int tries = 0; tries < kStepTries && !tested; ++tries) {
            tested = reportWithSteps(trace, c.steps, run, &lines);
            rename(moved.c_str(), dir.c_str()); // where the run ended before the last step
        }
        if (!tested) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.what + ": " + kStepsTooLate;
            continue;
        }
        EXPECT_EQ(lines, c.expected ? c.expected() : recorded) << c.what;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Another program takes away the read permission of one who is not root
// while the tool, run as that user, reads the file's record, on a volume
// whose change times are whole seconds, within the second of the file's
// last change: the change time stands still and only the mode moved. The
// record, which the user may then not read, is read again: the report is the
// word derived from the new mode (READONLY), or the record where the change
// came after the reading (a busy machine), never the word derived from the
// mode of before, which belongs to neither moment (the record showed then).
TEST(Open, AChangeOfModeAloneWhileTheRecordIsReadIsReadAgain)
{
    NEED(kLinuxRecords, kTracer, kRootForNobody, kNobodyReaches, kLoopMount);
    const WholeSecondVolume volume;
    ASSERT_TRUE(volume.mounted()) << volume.error();
    Folder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0); // nobody's tracer writes its trace here
    const std::string trace = folder / "trace";
    const std::string file = volume / "read";
    std::ofstream(file) << "a line\n";
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(file, version5Value(0x11, 0x22, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    const std::string accessed = "14.7.2004/23.59.59.0/3";
    const std::vector<Lines> moments = {
        fullReport(file, "33", kWinterWriteText, kWinterWriteText, accessed),
        fullReport(file, "34", "3.2.2001/5.5.6.0/6", kWinterWriteText, accessed)};
    bool stoodStill = false;
    for (int tries = 0; tries < kStepTries && !stoodStill; ++tries) {
        waitForANewSecond();
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        setTimes(file, kWinterWrite, kSummerAccess);
        const std::int64_t changed = statOf(file).stx_ctime.tv_sec;
        Invocation run;
        run.args = {file};
        run.unprivileged = true;
        run.wrapper =
            tracer(trace, "getxattr,lgetxattr", {"getxattr,lgetxattr:delay_enter=50000:when=1"});
        Lines lines;
        const bool tested = reportWithSteps(
            trace, {{{"getxattr(", "user.DOSATTRIB"}, [&] { chmod(file.c_str(), 0400); }}}, run,
            &lines);
        stoodStill = tested && statOf(file).stx_ctime.tv_sec == changed;
        if (stoodStill) {
            EXPECT_NE(std::find(moments.begin(), moments.end(), lines), moments.end())
                << "a report of neither moment: " << ::testing::PrintToString(lines);
        }
    }
    if (!stoodStill)
        GTEST_SKIP() << "on this busy machine no change of mode came within the second of the "
                        "file's last change, in "
                     << kStepTries << " runs";
}

// Without /proc the records are read through the file's name: another
// program exchanges the name (renameat2 RENAME_EXCHANGE) with another file,
// or with a symbolic link to it, between the look at the name and the
// reading of its record (for the link, back again after the reading), on a
// volume whose change times are whole seconds, within the second of the
// files' last change, so that the held file's status shows no change. What
// was read is no record of the held file: the report is the held file's,
// with its record or derived, never the other file's record with the held
// file's times.
TEST(Open, WithoutProcARecordReadWhileTheNameIsExchangedIsNone)
{
    NEED(kTracer, kWithoutProc, kLoopMount);
    const WholeSecondVolume volume;
    ASSERT_TRUE(volume.mounted()) << volume.error();
    Folder folder;
    const std::string trace = folder / "trace";
    const std::string name = volume / "t";
    const std::string other = volume / "u";
    const std::string link = volume / "l";
    // The held file's times, in whole seconds; the other file's are later.
    const std::string accessed = "14.7.2004/23.59.59.0/3";
    const std::vector<Lines> held = {
        fullReport(name, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, accessed),
        fullReport(name, "32", kWinterWriteText, kWinterWriteText, accessed),
    };
    const auto exchange = [&](const std::string& with) {
        return [&name, with] {
            renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, with.c_str(), RENAME_EXCHANGE);
        };
    };
    const std::vector<std::string> look = {"statx(", "\"t\"", "AT_SYMLINK_NOFOLLOW", kCallMade};
    const std::vector<std::string> read = {"getxattr(", "user.DOSATTRIB", kCallMade};
    const std::pair<const char*, std::vector<TraceStep>> cases[] = {
        {"the other file", {{look, exchange(other)}}},
        {"a link to the other file, and back", {{look, exchange(link)}, {read, exchange(link)}}},
    };
    std::string skipped;
    for (const auto& [what, steps] : cases) {
        // A run in which the change time did not move (the exchange came
        // within the second of the files' last change), a few tries at most.
        bool stoodStill = false;
        for (int tries = 0; tries < kStepTries && !stoodStill; ++tries) {
            waitForANewSecond();
            for (const std::string& path : {name, other, link})
                std::remove(path.c_str());
            for (const auto& [path, word, created, modified, accessedAt] :
                 {std::tuple{name, 0x21u, utc(2001, 2, 3, 4, 5, 6), kWinterWrite, kSummerAccess},
                  std::tuple{other, 0x06u, utc(1999, 1, 1, 0, 0, 0), utc(2010, 1, 1, 0, 0, 0),
                             utc(2011, 1, 1, 0, 0, 0)}}) {
                std::ofstream(path) << "a line\n";
                ASSERT_NO_FATAL_FAILURE(
                    setDosAttrib(path, version5Value(0x11, word, fileTimeTicks(created))));
                setTimes(path, modified, accessedAt);
            }
            ASSERT_EQ(symlink("u", link.c_str()), 0);
            const std::int64_t changed = statOf(name).stx_ctime.tv_sec;
            const auto unmoved = [&] {
                return statOf(name).stx_ctime.tv_sec == changed &&
                       statOf(other).stx_ctime.tv_sec == changed;
            };
            if (!unmoved())
                continue;
            Invocation run;
            run.args = {name};
            run.wrapper = withoutProc();
            const std::vector<std::string> traced =
                tracer(trace, "statx,lgetxattr,getxattr",
                       {"statx:delay_exit=30000", "lgetxattr,getxattr:delay_exit=30000"});
            run.wrapper.insert(run.wrapper.end(), traced.begin(), traced.end());
            Lines lines;
            stoodStill = reportWithSteps(trace, steps, run, &lines) && unmoved();
            EXPECT_NE(std::find(held.begin(), held.end(), lines), held.end())
                << what << ": a report that is no one file's: " << ::testing::PrintToString(lines);
        }
        if (!stoodStill)
            skipped += std::string(skipped.empty() ? "" : "; ") + what +
                       ": on this busy machine no exchange came within the second of the "
                       "files' last change, in " +
                       std::to_string(kStepTries) + " runs";
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Without /proc the records are read through the file's name, and nothing
// but the held regular file is ever opened: between the look at the name
// and the reading of its record, another program renames a FIFO, or a
// symbolic link to it, onto the name, while a writer waits for the FIFO's
// reader. The writer is never let through (its data would be lost), and the
// report is the held file's own: derived, as its name leads elsewhere now, or
// with its record, where the rename came after the reading (a busy machine).
TEST(Open, WithoutProcNoFifoIsOpenedWhileTheNameIsSwappedForOne)
{
    NEED(kTracer, kWithoutProc);
    Folder folder;
    const std::string name = folder / "name";
    const std::string fifo = folder / "fifo";
    const std::string writersFifo = folder / "writers-fifo"; // the same FIFO
    const std::string link = folder / "link";
    const std::string trace = folder / "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::link(fifo.c_str(), writersFifo.c_str()), 0);
    ASSERT_EQ(symlink("writers-fifo", link.c_str()), 0);

    // The writer counts each time a reader let it through.
    int counted[2];
    ASSERT_EQ(pipe(counted), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        close(counted[0]);
        for (;;) {
            const int fd = open(writersFifo.c_str(), O_WRONLY);
            if (fd >= 0) {
                (void)!write(counted[1], "x", 1);
                close(fd);
            }
        }
    }
    ASSERT_GT(writer, 0);
    close(counted[1]);
    // The look at the name's last component, without following it.
    const std::vector<std::string> look = {"statx(", "\"name\"", "AT_SYMLINK_NOFOLLOW", kCallMade};
    // One run with `swapped` renamed onto the name at the look; false where
    // that came too late.
    const auto fifoSwappedIn = [&](const std::string& swapped) {
        std::ofstream(name) << "a line\n";
        setDosAttrib(name, version5Value(0x11, 0x21, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6))));
        setTimes(name, kWinterWrite, kSummerAccess);
        const std::vector<Lines> held = {
            fullReport(name, "32", creationText(name, kWinterWriteText, kBerlin), kWinterWriteText,
                       kSummerAccessText),
            fullReport(name, "33", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText)};
        Invocation run;
        run.args = {name};
        run.wrapper = withoutProc();
        const std::vector<std::string> traced = tracer(trace, "statx", {"statx:delay_exit=100000"});
        run.wrapper.insert(run.wrapper.end(), traced.begin(), traced.end());
        Lines lines;
        const bool tested = reportWithSteps(
            trace, {{look, [&] { rename(swapped.c_str(), name.c_str()); }}}, run, &lines);
        if (tested) {
            EXPECT_NE(std::find(held.begin(), held.end(), lines), held.end())
                << swapped << ": " << ::testing::PrintToString(lines);
            rename(name.c_str(), swapped.c_str());
        }
        return tested;
    };
    std::string skipped;
    for (const std::string& swapped : {fifo, link}) {
        bool tested = false;
        for (int tries = 0; tries < kStepTries && !tested; ++tries)
            tested = fifoSwappedIn(swapped);
        if (!tested)
            skipped += std::string(skipped.empty() ? "" : "; ") + swapped + ": " + kStepsTooLate;
    }

    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    fcntl(counted[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    const ssize_t released = read(counted[0], buffer, sizeof buffer);
    close(counted[0]);
    EXPECT_LE(released, 0) << "the FIFO's writer was let through";
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// A file of the lower layer with a record, accessed through the overlay
// while the report reads the record: the access copies it up, which gives
// it the birth time of its copy while it stays the one file, with its
// record. The report shows the record with the file's times after the
// access, or before it, where the access came after the reading (a busy
// machine).
TEST(Overlay, AFileCopiedUpDuringTheReportKeepsItsRecord)
{
    NEED(kLinuxRecords, kTracer, kOverlay);
    Folder folder;
    const std::string lower = folder / "lower";
    const std::string upper = folder / "upper";
    const std::string merged = folder / "merged";
    const std::string mounts = "mkdir '" + lower + "' '" + upper + "' '" + merged +
                               "' && mount -t tmpfs quorvane '" + lower +
                               "' && mount -t tmpfs quorvane '" + upper + "' && mkdir '" + upper +
                               "/u' '" + upper + "/w'";
    ASSERT_EQ(shell(mounts), 0);
    const std::string file = lower + "/f";
    std::ofstream(file) << "a line\n";
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, "0x27"));
    setTimes(file, kWinterWrite, kSummerAccess);
    const int mounted =
        shell("mount -t overlay quorvane -o 'lowerdir=" + lower + ",upperdir=" + upper +
              "/u,workdir=" + upper + "/w' '" + merged + "'");
    const std::string shown = merged + "/f";
    const std::string lowerBirth = localText(statOf(file).stx_btime, kBerlin);
    const std::string trace = folder / "trace";
    std::optional<Lines> lines;
    bool tested = false;
    if (mounted == 0) {
        const Instant now = utc(2020, 1, 1, 0, 0, 0);
        Invocation run;
        run.args = {shown};
        run.wrapper = tracer(trace, "getxattr", {"getxattr:delay_enter=200000:when=1"});
        Lines lines;
        // One run: where the access comes too late, the file is copied up
        // after it, and another run would find it copied up already.
        tested = reportWithSteps(
            trace, {{{"getxattr(", "user.DOSATTRIB"}, [&] { setTimes(shown, kWinterWrite, now); }}},
            run, &lines);
        if (tested) {
            const std::vector<Lines> moments = {
                fullReport(shown, "39", localText(statOf(shown).stx_btime, kBerlin),
                           kWinterWriteText, localText(now.seconds, 0, kBerlin)),
                fullReport(shown, "39", lowerBirth, kWinterWriteText, kSummerAccessText)};
            EXPECT_NE(std::find(moments.begin(), moments.end(), lines), moments.end())
                << "a report of neither moment: " << ::testing::PrintToString(lines);
            EXPECT_TRUE(fs::exists(upper + "/u/f")) << "the file was not copied up";
        }
    }
    shell("umount '" + merged + "'; umount '" + upper + "' '" + lower + "'");
    ASSERT_EQ(mounted, 0) << "the overlay cannot be mounted";
    if (!tested)
        GTEST_SKIP() << kStepsTooLate;
}

} // namespace
