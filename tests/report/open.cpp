// The report table: what can and cannot be opened, and how it is: without
// /proc, in another PID namespace, with statx refused, without reading the
// file, while another program writes it, as another user.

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

TEST(Open, WhatCannotBeOpenedIsNotFound)
{
    Folder folder;
    const std::string file = folder.file("file");
    ASSERT_EQ(mkdir((folder / "dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink((folder / "dir").c_str(), (folder / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
    for (const std::string& path : {folder / "missing", folder / "dir", folder / "dir/",
                                    folder / "dir/.", folder / "link-to-dir", folder / "dangling",
                                    folder / "loop", file + "/", file + "/below", std::string("/")})
        EXPECT_EQ(report({path}), notFound(path)) << path;
}

// Runs the tool in a root of its own without /proc, as a chroot made by hand
// may be, from its folder /usr: a tmpfs holding `file` as /recorded, the
// machine's /usr and /lib (or the links to /usr that stand for them) and
// the tool's folder, made over the /proc of a mount namespace of its own
// (made private first, as scripts/empty-root.sh makes its root).
std::vector<std::string> inARootOfItsOwn(const std::string& file)
{
    const std::string tool = fs::path(gOptions.tool).parent_path();
    return {
        "unshare",
        "--mount",
        "--propagation",
        "unchanged",
        "sh",
        "-c",
        "mount --make-private /proc && mount -t tmpfs none /proc && "
        "for d in bin lib lib32 lib64 libx32 usr; do "
        "if [ -L /$d ]; then ln -s \"$(readlink /$d)\" /proc/$d; "
        "elif [ -d /$d ]; then mkdir /proc/$d && mount --rbind /$d /proc/$d; fi || exit; done && "
        "mkdir -p '/proc" +
            tool + "' && mount --bind '" + tool + "' '/proc" + tool +
            "' && "
            ": >/proc/recorded && mount --bind '" +
            file +
            "' /proc/recorded && "
            "exec chroot /proc sh -c 'cd /usr && exec \"$0\" \"$@\"' \"$0\" \"$@\""};
}

// Without /proc (a chroot, a minimal container) the records are read through
// the file opened again by name, once it shows it is the open file: the
// report is the same.
TEST(Open, WithoutProcTheReportIsTheSame)
{
    NEED(kWithoutProc);
    Folder folder;
    const std::uint64_t stored = fileTimeTicks(utc(2001, 2, 3, 4, 5, 6, 789999999));
    const std::string value = version5Value(0x11, 0x27, stored);
    const std::string recorded = folder.file("recorded");
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(recorded, value));
    // Links to it, followed by hand: one whose target is relative to its own
    // folder, one whose target is its whole path, and a chain of as many as
    // the kernel follows (40).
    ASSERT_EQ(mkdir((folder / "links").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../recorded", (folder / "links/relative").c_str()), 0);
    ASSERT_EQ(symlink(recorded.c_str(), (folder / "links/absolute").c_str()), 0);
    // A name longer than a file name may be (255 bytes), in folders.
    std::string deep = "deep";
    while (deep.size() < 300) {
        ASSERT_EQ(mkdir((folder / deep).c_str(), 0755), 0);
        deep += "/" + std::string(50, 'd');
    }
    const std::string deepFile = folder.file(deep + "-file");
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(deepFile, value));
    std::string next = "recorded";
    for (int i = 40; i >= 1; --i) {
        const std::string link = "chain" + std::to_string(i);
        ASSERT_EQ(symlink(next.c_str(), (folder / link).c_str()), 0);
        next = link;
    }
    // A program that runs, which no open for writing may have, with a record.
    const std::string program = folder / "program";
    fs::copy_file("/bin/sleep", program);
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(program, value));
    // A file another process holds a write lease on, as a file server holds
    // one for a client's oplock: an open that waits until the lease is given
    // up (lease-break-time, 45 s) is not made, and the report ends at once.
    const std::string leased = folder.file("leased");
    setTimes(leased, kWinterWrite, kSummerAccess);
    int leaseTaken[2];
    ASSERT_EQ(pipe(leaseTaken), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        std::signal(SIGIO, SIG_IGN); // told of the break, it keeps the lease
        const int fd = open(leased.c_str(), O_WRONLY);
        const bool taken = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
        (void)!write(leaseTaken[1], taken ? "y" : "n", 1);
        for (;;)
            pause();
    }
    ASSERT_GT(holder, 0);
    char taken = 'n';
    EXPECT_EQ(read(leaseTaken[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y') << "no write lease on " << leased;
    close(leaseTaken[0]);
    close(leaseTaken[1]);
    const pid_t running = fork();
    if (running == 0) {
        execl(program.c_str(), "program", "60", nullptr);
        _exit(127);
    }
    EXPECT_GT(running, 0);
    // Each with its record, or without one: its word and birth time.
    const std::string storedCreated = "3.2.2001/5.5.6.789/6";
    const std::string dotfile = folder.file(".dotfile");
    const std::string plain = folder.file("plain");
    const std::pair<std::string, std::string> files[] = {{recorded, "39"},
                                                         {dotfile, "34"},
                                                         {plain, "32"},
                                                         {folder / "links/relative", "39"},
                                                         {folder / "links/absolute", "39"},
                                                         {folder / next, "39"},
                                                         {deepFile, "39"},
                                                         {program, "39"},
                                                         {leased, "32"}};
    for (const auto& [file, word] : files) {
        if (file != leased)
            setTimes(file, kWinterWrite, kSummerAccess);
        const bool stored = word == "39";
        Invocation covered;
        covered.args = {file};
        covered.wrapper = withoutProc();
        EXPECT_EQ(reportOf(covered),
                  fullReport(file, word,
                             stored ? storedCreated : creationText(file, kWinterWriteText, kBerlin),
                             kWinterWriteText, kSummerAccessText))
            << file;
    }
    for (const pid_t child : {holder, running}) {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    EXPECT_EQ(report({recorded}),
              fullReport(recorded, "39", storedCreated, kWinterWriteText, kSummerAccessText))
        << "with /proc";
    // A file directly under /, whose folder is / itself, run from another.
    // (qemu-user's -L would take / for the folder of the target's libraries.)
    if (gOptions.emulator.empty()) {
        Invocation rooted;
        rooted.args = {"/recorded"};
        rooted.wrapper = inARootOfItsOwn(recorded);
        EXPECT_EQ(reportOf(rooted), fullReport("/recorded", "39", "3.2.2001/5.5.6.789/6",
                                               kWinterWriteText, kSummerAccessText));
    }
}

// A /proc that is a plain folder (a chroot's, which anyone who may write
// there can fill) is not the kernel's: links in it that look like this
// process's descriptors and lead to another file are not followed.
TEST(Open, AProcThatIsNotTheKernelsIsNotTrusted)
{
    NEED(kWithoutProc);
    Folder folder;
    const std::string other = folder.file("other");
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(other, version5Value(0x11, 0x07, fileTimeTicks(utc(1999, 1, 1, 0, 0, 0)))));
    std::string links = "mkdir -p /proc/self/fd";
    for (int fd = 0; fd < 16; ++fd)
        links += " && ln -s '" + other + "' /proc/self/fd/" + std::to_string(fd);
    const std::pair<std::string, const char*> cases[] = {{folder.file("plain"), "32"},
                                                         {folder.file("read-only", 0444), "33"}};
    for (const auto& [file, word] : cases) {
        setTimes(file, kWinterWrite, kSummerAccess);
        Invocation faked;
        faked.args = {file};
        faked.wrapper = withoutProc(links);
        EXPECT_EQ(reportOf(faked),
                  fullReport(file, word, creationText(file, kWinterWriteText, kBerlin),
                             kWinterWriteText, kSummerAccessText))
            << file;
    }
}

// Runs the tool in a mount namespace of its own whose /proc is that of a PID
// namespace it is not in, as `nsenter -m` into a container leaves it: /proc
// is the kernel's, but it has no /proc/self.
std::vector<std::string> inAnotherPidNamespace()
{
    const std::string script =
        "mount --make-private /proc && "
        "unshare --pid --fork --kill-child sh -c 'mount -t proc proc /proc && exec sleep 60' & "
        "while [ -e /proc/self ]; do sleep 0.01; done; "
        "\"$0\" \"$@\"; status=$?; kill $!; exit $status";
    return {"unshare", "--mount", "--propagation", "unchanged", "sh", "-c", script};
}

// Where /proc/self/fd does not lead to this process's descriptors (the /proc
// of a container's PID namespace), or no descriptor is free for a probe,
// the records are read all the same: through the name, or through
// /proc/self/fd, which needs none.
TEST(Open, RecordsInAnotherPidNamespaceAndWithFewDescriptors)
{
    NEED(kWithoutProc);
    Folder folder;
    const std::string file = folder.file("recorded");
    ASSERT_NO_FATAL_FAILURE(
        setDosAttrib(file, version5Value(0x11, 0x27, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6)))));
    setTimes(file, kWinterWrite, kSummerAccess);
    const Lines expected =
        fullReport(file, "39", "3.2.2001/5.5.6.0/6", kWinterWriteText, kSummerAccessText);
    Invocation run;
    run.args = {file};
    run.wrapper = inAnotherPidNamespace();
    EXPECT_EQ(reportOf(run), expected) << "the /proc of another PID namespace";
    if (gOptions.emulator.empty()) { // qemu-user needs descriptors of its own
        // Standard input, output and error, and the held file: no other.
        run.wrapper = {"sh", "-c", "ulimit -n 4 && exec \"$0\" \"$@\""};
        EXPECT_EQ(reportOf(run), expected) << "ulimit -n 4";
    }
}

// How many statx calls the program `tool` of the build (status_probe, which
// makes none of its own before its first line) makes before its first line:
// its loader's (and a sanitizer's run-time's), which a sandbox that refuses
// statx refuses to every program of the build alike.
int statxCallsBeforeTheFirstLine(const Folder& folder, const std::string& tool)
{
    const std::string trace = folder / "trace";
    Invocation run;
    run.tool = tool;
    run.args = {folder.path()};
    run.wrapper = tracer(trace, "statx,write");
    runTool(run);
    int calls = 0;
    for (const std::string& line : traceOf(trace)) {
        const std::string call = callOf(line);
        if (call == "write")
            break;
        calls += call == "statx" ? 1 : 0;
    }
    return calls;
}

// strace's injection that refuses statx from a program's own first call on,
// as the probe `tool` shows where that is.
std::string statxRefusedAfterStartUp(const Folder& folder, const std::string& tool)
{
    return "statx:error=EPERM:when=" +
           std::to_string(statxCallsBeforeTheFirstLine(folder, tool) + 1) + "+";
}

// Some container sandboxes refuse statx (EPERM), where the C library falls
// back to the older calls only on ENOSYS: the report uses them, and the
// creation time is then the earliest of the other times; and, with the
// kernel's /proc, the file is never opened for reading. statx is refused
// from the tool's own first call on: where the loader needs it, it is let
// through there, as the probe shows. Where the C library's older calls are statx themselves
// (32-bit targets with 64-bit time, mips64el), a sandbox that refuses it
// leaves nothing to report with, and this cannot be tested: a probe of the
// build's own (tests/status_probe), refused statx the same way, finds that out.
TEST(Open, StatxRefusedTheOlderCallsGiveTheReport)
{
    NEED(kLinuxStatusCalls, kTracer, kStatusProbe);
    Folder folder;
    const std::string trace = folder / "trace";
    Invocation probe;
    probe.tool = gOptions.statusProbe;
    probe.args = {folder.path()};
    probe.wrapper = tracer(trace, "%%stat", {statxRefusedAfterStartUp(folder, probe.tool)});
    const Result probed = runTool(probe);
    ASSERT_TRUE(probed.exitCode == 0 || probed.exitCode == 1)
        << "status_probe: exit status " << probed.exitCode << ", " << probed.err;
    if (probed.exitCode == 1)
        GTEST_SKIP() << "this build's C library reads a file's status with statx alone: "
                        "where statx is refused, there is no status to report";

    const std::string refused = statxRefusedAfterStartUp(folder, probe.tool);
    const std::uint64_t stored = fileTimeTicks(utc(2001, 2, 3, 4, 5, 6, 789999999));
    const std::string value = version5Value(0x11, 0x21, stored);
    const std::string recorded = folder.file("recorded");
    ASSERT_NO_FATAL_FAILURE(setDosAttrib(recorded, value));
    struct Case {
        std::string file;
        const char* word;
        std::string created;
    };
    std::vector<Case> cases = {
        {folder.file("plain"), "32", kWinterWriteText}, // the last write is the earliest
        {folder.file("read-only", 0444), "33", kWinterWriteText},
        {folder.file(".dotfile"), "34", kWinterWriteText},
        {recorded, "33", "3.2.2001/5.5.6.789/6"},
    };
    // On FUSE the status is asked of the file system itself, which the
    // older calls cannot be asked to do.
    PassThrough mount;
    if (mount.skipReason().empty()) {
        ASSERT_TRUE(mount.mounted()) << mount.error();
        std::ofstream(mount.source("fuse")) << "a line\n";
        cases.push_back({mount.view("fuse"), "32", kWinterWriteText});
    }
    for (const Case& c : cases) {
        setTimes(c.file, kWinterWrite, kSummerAccess);
        Invocation run;
        run.args = {c.file};
        run.wrapper = tracer(trace, "%%stat,openat", {refused});
        EXPECT_EQ(reportOf(run),
                  fullReport(c.file, c.word, c.created, kWinterWriteText, kSummerAccessText))
            << c.file;
        EXPECT_GT(injectedCalls(traceOf(trace), "statx"), 0)
            << "no statx of the tool's was refused";
        const std::string base = fs::path(c.file).filename();
        for (const std::string& line : traceOf(trace)) {
            const bool named = line.find("/" + base + "\"") != std::string::npos ||
                               line.find("\"" + base + "\"") != std::string::npos;
            if (callOf(line) == "openat" && named && line.find("O_PATH") == std::string::npos) {
                ADD_FAILURE() << c.file << ": opened for reading: " << line;
            }
        }
        // The older calls take AT_EMPTY_PATH, AT_NO_AUTOMOUNT and
        // AT_SYMLINK_NOFOLLOW alone (fstatat(2)), which strace names: a
        // kernel or sandbox that holds to that refuses any other flag.
        for (const std::string& line : traceOf(trace)) {
            const std::size_t end = line.rfind(") = ");
            const std::size_t start = line.rfind(", ", end);
            if (line.find("fstatat") != std::string::npos && start != std::string::npos) {
                EXPECT_EQ(line.find("0x", start), std::string::npos) << c.file << ": " << line;
            }
        }
    }
    if (!mount.skipReason().empty())
        GTEST_SKIP() << "a file on FUSE: " << mount.skipReason();
}

TEST(Open, NeverReadsTheFileSoTheAccessTimeStays)
{
    Folder folder;
    const std::string file = folder.file("file");
    // An access time older than the last write is what relatime updates on a read.
    const Instant accessed = utc(2001, 2, 3, 4, 5, 6, 789000000);
    setTimes(file, kWinterWrite, accessed);
    report({file});
    const struct statx after = statOf(file);
    EXPECT_EQ(after.stx_atime.tv_sec, accessed.seconds);
    EXPECT_EQ(after.stx_atime.tv_nsec, static_cast<std::uint32_t>(accessed.nanoseconds));
}

// Attribute access leaves the file to whoever holds it open: a file that
// another program is writing is reported, here the report's own output. On
// Windows that program must be a Windows one for the file to count as held:
// cmd, whose redirection holds the file open for writing while the report runs.
TEST(Open, AFileAnotherProgramIsWritingIsReported)
{
    Folder folder;
    const std::string name = "log";
    const std::string file = folder / name;
    std::ofstream(file).close();
    Invocation run;
    run.cwd = folder.path();
    if (gOptions.wine) {
        fs::copy_file(gOptions.tool, folder / "quorvane.exe");
        run.tool = gOptions.wineLoader;
        run.native = true;
        run.args = {"cmd", "/c", "quorvane.exe " + name + " >>" + name};
    } else {
        run.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >>" + name};
        run.args = {name};
    }
    const Result result = runTool(run);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    std::ifstream in(file);
    const Lines lines = linesOf(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[3], "Reading attributes from: " + name);
    EXPECT_EQ(lines[4], "Atributes:32");
}

// Root passes every permission check, so these run as nobody.
TEST(Open, PermissionsAsAnUnprivilegedUser)
{
    NEED(kLinuxAsNobody, kNobodyReaches);
    Folder folder;
    const std::string unreadable = folder.file("unreadable", 0000);
    setTimes(unreadable, kWinterWrite, kSummerAccess);
    mkdir((folder / "closed").c_str(), 0755);
    const std::string behind = folder.file("closed/file");
    chmod((folder / "closed").c_str(), 0600); // listable by its owner, not searchable

    Invocation run;
    run.unprivileged = geteuid() == 0;
    if (!run.unprivileged)
        chmod((folder / "closed").c_str(), 0000);

    // Attribute access needs no read permission.
    run.args = {unreadable};
    EXPECT_EQ(reportOf(run),
              fullReport(unreadable, "33", creationText(unreadable, kWinterWriteText, kBerlin),
                         kWinterWriteText, kSummerAccessText));
    // A folder without search permission hides what is in it.
    run.args = {behind};
    EXPECT_EQ(reportOf(run), notFound(behind));
}

} // namespace
