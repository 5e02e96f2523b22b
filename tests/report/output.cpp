// The report table: output that cannot be written, a reader that is late or
// slow, a file-size limit, and queries that fail.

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

TEST(Output, UnwritableOutputStillEndsWithStatusZero)
{
    Folder folder;
    const std::string file = folder.file("file");
    for (const Output output : {Output::Closed, Output::DevFull, Output::BrokenPipe}) {
        Invocation run;
        run.args = {file};
        run.output = output;
        const Result result = runTool(run);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0) << "output mode " << static_cast<int>(output);
        EXPECT_EQ(result.exitCode, 0) << "output mode " << static_cast<int>(output);
        EXPECT_EQ(result.err, "") << "output mode " << static_cast<int>(output);
    }
}

// A file in `folder` whose path is about 3,800 bytes long, in folders of
// 200-byte names.
std::string fileWithALongPath(const Folder& folder)
{
    std::string dir = folder.path();
    while (dir.size() < 3800) {
        dir += "/" + std::string(200, 'd');
        EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << std::strerror(errno);
    }
    return folder.file(dir.substr(folder.path().size() + 1) + "/file");
}

// A reader that is not ready loses nothing: a pipe another program made
// non-blocking and left full, a reader that takes a little at a time, a write
// that is interrupted or told to try again.
TEST(Output, EveryByteReachesALateOrSlowReader)
{
    NEED(kLinuxOutput, kTracer);
    Folder folder;
    const std::string trace = folder / "trace";
    // A long name makes the report larger than the smallest pipe; a line
    // longer than it (a name of 6,000 bytes, not found) cannot leave in one
    // write to a non-blocking pipe, which takes part of it.
    const std::string tooLong = folder / std::string(6000, 'n');
    for (const std::string& file : {folder.file("file"), fileWithALongPath(folder), tooLong}) {
        Lines expected = notFound(file);
        if (file != tooLong) {
            setTimes(file, kWinterWrite, kSummerAccess);
            expected = fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin),
                                  kWinterWriteText, kSummerAccessText);
        }
        struct Case {
            const char* what;
            Invocation run;
            std::vector<std::string> injectedInto; // the calls that must meet their fault
        };
        Case full{"a full non-blocking pipe, read half a second later", {}, {}};
        full.run.fullAtStart = true;
        full.run.firstReadAfterMs = 500;
        Case slow{"a small non-blocking pipe, read 512 bytes every 20 ms", {}, {}};
        slow.run.nonBlocking = true;
        slow.run.pipeSize = 4096;
        slow.run.readSize = 512;
        slow.run.readPauseMs = 20;
        std::vector<Case> cases = {full, slow};
        // The first write and one in the middle fail once, the way a signal
        // or a full pipe answers.
        for (const char* error : {"EAGAIN", "EINTR"}) {
            for (const char* when : {"1", "4"}) {
                Case injected{"an injected write error", {}, {"writev"}};
                injected.run.wrapper = tracer(
                    trace, "writev", {std::string("writev:error=") + error + ":when=" + when});
                cases.push_back(injected);
            }
        }
        // A full pipe (EAGAIN), then a poll that cannot wait for a while.
        for (const char* pollError : {"ENOMEM", "EAGAIN", "EINTR"}) {
            Case injected{
                "a write told to try again, then poll failing twice", {}, {"writev", "poll"}};
            injected.run.wrapper =
                tracer(trace, std::string("writev,") + kPollCalls,
                       {"writev:error=EAGAIN:when=1",
                        std::string(kPollCalls) + ":error=" + pollError + ":when=1..2"});
            cases.push_back(injected);
        }
        for (Case& c : cases) {
            c.run.args = {file};
            const std::string what =
                c.what + (c.run.wrapper.empty() ? "" : ": " + c.run.wrapper.back());
            EXPECT_EQ(reportOf(c.run), expected) << what;
            for (const std::string& call : c.injectedInto)
                EXPECT_GT(injectedCalls(traceOf(trace), call), 0)
                    << what << ": no " << call << " call met the fault";
        }
    }
}

// Each line leaves in one write, however long, so that reports appending to
// one file at once never split each other's lines: a name of many characters
// shown as '?' too, whose line is made of many pieces.
TEST(Output, EachLineLeavesInOneWrite)
{
    NEED(kLinuxOutput, kTracer);
    Folder folder;
    const std::string longFile = fileWithALongPath(folder);
    const std::string tooLong = folder / std::string(10000, 'n'); // past PATH_MAX: not found
    // Longer than 64 KiB, as one argument may be (MAX_ARG_STRLEN: 32 pages).
    const std::string longest = folder / std::string(100000, 'n');
    std::string escapes;
    std::string shownEscapes;
    for (int i = 0; i < 2500; ++i) {
        escapes += "n\x1b";
        shownEscapes += "n?";
    }
    struct Case {
        std::string path;
        std::size_t lines;
        std::string shown; // the path as its line shows it
    };
    const std::string trace = folder / "trace";
    for (const Case& c :
         {Case{longFile, 9, longFile}, Case{tooLong, 5, tooLong}, Case{longest, 5, longest},
          Case{folder / escapes, 5, folder / shownEscapes}}) {
        Invocation run;
        run.args = {c.path};
        run.wrapper = tracer(trace, "write,writev");
        const Lines report = reportOf(run);
        ASSERT_EQ(report.size(), c.lines) << c.path.size();
        EXPECT_EQ(report[3], "Reading attributes from: " + c.shown) << c.path.size();
        std::size_t writes = 0;
        for (const std::string& line : traceOf(trace))
            writes += line.find("write(1, ") != std::string::npos ||
                              line.find("writev(1, ") != std::string::npos
                          ? 1
                          : 0;
        EXPECT_EQ(writes, c.lines) << "a report of a " << c.path.size() << "-byte name";
    }
}

// A file-size limit (ulimit -f) that the output meets ends no report: the
// write past it fails, the line that meets it is cut there, the lines after
// it are dropped, and the exit status is 0.
TEST(Output, AFileSizeLimitCutsTheLineThatMeetsIt)
{
    NEED(kLinuxOutput);
    Folder folder;
    const std::string file = folder.file("file");
    setTimes(file, kWinterWrite, kSummerAccess);
    const std::string log = folder / "log";
    const std::string earlier(1000, 'e'); // what the log held before
    std::ofstream(log) << earlier;
    Invocation run;
    run.args = {file};
    run.wrapper = {"sh", "-c", "exec prlimit --fsize=1024 \"$0\" \"$@\" >>'" + log + "'"};
    EXPECT_EQ(reportOf(run), Lines{});
    std::string report;
    for (const std::string& line :
         fullReport(file, "32", creationText(file, kWinterWriteText, kBerlin), kWinterWriteText,
                    kSummerAccessText))
        report += line + "\n";
    std::ifstream in(log);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, earlier + report.substr(0, 1024 - earlier.size()));
}

TEST(Output, FailedAttributeAndTimeQueries)
{
    NEED(kFailingQuery);
    Folder folder;
    const std::string file = folder.file("file");
    Invocation run;
    run.args = {file};
    run.tool = gOptions.failingQuery;
    EXPECT_EQ(reportOf(run), withBanner({"Reading attributes from: " + file, "Atributes:4294967295",
                                         kTimesHeader}));
}

} // namespace
