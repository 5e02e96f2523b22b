/*
 * Runs a command-line tool in a child process, feeds back its output, errors and exit, and builds
 * the texts and files that tests compare it with. runTool calls runOnce, which opens the pipes and
 * forks: the child goes through startTool and execTool and becomes the tool, while the parent
 * reads in collect until the child has exited. reportOf then checks the result and cuts it into
 * lines. The runs take the tool's path, Wine and the emulator from the shared gOptions, so
 * parseOptions must have filled it before the first run. The rest makes folders and files with set
 * times and attributes, and builds and reads strace runs.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

namespace harness {

namespace fs = std::filesystem;

// Written by parseOptions and only read elsewhere here. Platform's functions read it at each call,
// so the line end and the creation rule follow --wine only once the options are parsed.
Options gOptions;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs in the forked child and never returns. A step that fails ends the child with a status of
// its own, which the parent sees as the exit code: 120 for the working folder, 121 for the change
// of user, 127 for a program that cannot be started. _exit leaves the parent's copied stdio
// buffers unwritten.
[[noreturn]] void execTool(const Invocation& run, const std::string& tool, bool emulated)
{
    // Entered before the change of user, so with the parent's rights. A relative tool path would
    // be looked up from here, which is why parseOptions makes the paths absolute.
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0)
        _exit(120);
    if (run.zone != nullptr)
        setenv("TZ", run.zone, 1);
    else
        unsetenv("TZ");
    setenv("LC_ALL", run.locale, 1);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups, so the supplementary groups and the group go first.
    if (run.unprivileged &&
        (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0))
        _exit(121);
    std::signal(SIGPIPE, SIG_DFL); // the tool must cope with the default
    if (!run.wrapper.empty()) // a sanitizer build's leak check cannot run under strace's ptrace
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

    // The words go from the outermost program to the innermost. With the wrapper "strace -f", the
    // emulator "qemu -L /x" and the argument "a", the command is "strace -f qemu -L /x tool a".
    std::vector<std::string> words = run.wrapper;
    if (gOptions.wine && !run.native)
        words.push_back(gOptions.wineLoader);
    if (emulated)
        words.insert(words.end(), gOptions.emulator.begin(), gOptions.emulator.end());
    words.push_back(tool);
    words.insert(words.end(), run.args.begin(), run.args.end());
    // These pointers go into the strings of `words`, which must not change or grow from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Looks up a word without a slash in PATH, so "strace" or "wine" needs no full path. It comes
    // back only when it fails.
    execvp(argv[0], argv.data());
    _exit(127);
}

// Reads at most `size` bytes of what the pipe holds now; `open` turns false
// at its end.
void drain(int fd, std::string& into, bool& open, std::size_t size = 65536)
{
    // A single read per call, so that collect can set the pace with readSize and readPauseMs. A
    // larger `size` is cut to the buffer.
    char buffer[65536];
    const ssize_t n = read(fd, buffer, std::min(size, sizeof buffer));
    // Zero bytes mean that no writer is left. EAGAIN only means that the pipe is empty for now, so
    // it stays open; another error counts as its end.
    if (n > 0)
        into.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EAGAIN)
        open = false;
}

// After the tool's exit: what is left in the pipe, without waiting for an end
// that a helper holding the pipe may never give.
void drainRest(int fd, std::string& into)
{
    char buffer[65536];
    // Stops at the end, at an error or at EAGAIN. It relies on collect having made the descriptor
    // non-blocking: otherwise it would wait as long as a helper holds the write end.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        into.append(buffer, static_cast<std::size_t>(n));
}

// Fills the pipe whose write end is `fd` (non-blocking) until it takes no
// more; the number of bytes it holds.
std::size_t fill(int fd)
{
    // A write of 4096 bytes, PIPE_BUF on Linux, goes in whole or not at all. The single bytes
    // after it take up what space is too small for another block.
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(fd, filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    for (ssize_t n; (n = write(fd, filler.data(), 1)) > 0;)
        filled += static_cast<std::size_t>(n);
    return filled;
}

// A folder of its own, made from a mkdtemp pattern; where none can be made,
// the test program cannot work at all, and ends saying why.
std::string madeFolder(std::string pattern)
{
    // mkdtemp writes the real name over the X's, here in the function's own copy of the pattern,
    // which is then returned.
    if (mkdtemp(pattern.data()) == nullptr) {
        // Kept at once, as the calls that follow may change errno.
        const int error = errno;
        std::fprintf(stderr,
                     "cannot make a folder %s: %s (the tests make theirs in TMPDIR, else "
                     "/tmp: set TMPDIR to a folder they can write)\n",
                     pattern.c_str(), std::strerror(error));
        // _Exit writes out no buffers, so without this the message and earlier test output could
        // be lost.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return pattern;
}

// A copy of a program in a folder of its own in the tests' temporary folder
// (which every user must be able to reach), removed with it.
class ReachableCopy {
public:
    explicit ReachableCopy(const std::string& program)
    {
        folder_ = madeFolder(temporaryFolder() + "/quorvane-tool-XXXXXX");
        path_ = folder_ + "/" + fs::path(program).filename().string();
        std::error_code error;
        fs::copy_file(program, path_, error);
        EXPECT_FALSE(error) << "cannot copy " << program << ": " << error.message();
        // mkdtemp makes the folder 0700, for its owner alone. Nobody must be able to search it and
        // to read and execute the copy in it.
        chmod(folder_.c_str(), 0755);
        chmod(path_.c_str(), 0755);
    }
    ~ReachableCopy()
    {
        // With an error code remove_all reports a failure there instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A second object with the same path would remove the folder while the first still uses it.
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

} // namespace

namespace {

// The pipes of one run: the tool's standard output and standard error, and
// how many filler bytes are in the output pipe ahead of the tool's.
struct RunPipes {
    // Index 0 is the read end and 1 the write end, as pipe2 fills them. The struct closes nothing
    // itself: collect closes the parent's descriptors.
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    std::size_t filler = 0;
};

RunPipes openPipes(const Invocation& run)
{
    RunPipes pipes;
    // The flag closes these descriptors when the tool starts. The copies that dup2 makes on 1 and
    // 2 do not inherit it, so the tool keeps just those.
    if (pipe2(pipes.out, O_CLOEXEC) != 0 || pipe2(pipes.err, O_CLOEXEC) != 0)
        std::abort();
    // Done before the pipe is filled, so that the filler is measured against the size asked for.
    if (run.pipeSize != 0 && fcntl(pipes.out[1], F_SETPIPE_SZ, run.pipeSize) < 0)
        ADD_FAILURE() << "F_SETPIPE_SZ: " << std::strerror(errno);
    if (run.nonBlocking || run.fullAtStart)
        fcntl(pipes.out[1], F_SETFL, O_NONBLOCK); // the open file the tool's end shares
    // fill ends only when a write is refused, so the pipe must be non-blocking by now, or it would
    // wait for a reader that has not started. The flag stays set, so a run with fullAtStart gives
    // the tool a non-blocking output too.
    if (run.fullAtStart)
        pipes.filler = fill(pipes.out[1]);
    return pipes;
}

// In the child: its standard output and error as the run asks, then the tool.
[[noreturn]] void startTool(const Invocation& run, const RunPipes& pipes, const std::string& tool,
                            bool emulated)
{
    dup2(pipes.err[1], 2);
    switch (run.output) {
    case Output::Pipe:
        dup2(pipes.out[1], 1);
        break;
    case Output::Closed:
        close(1);
        break;
    case Output::DevFull:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
    case Output::BrokenPipe:
        // Both copies of the read end must go before a write can fail with EPIPE: the child's
        // here, the parent's in collect.
        close(pipes.out[0]); // no reader is left
        dup2(pipes.out[1], 1);
        break;
    }
    // Standard input, output and error only, as a user's shell leaves
    // them: not what the test driver's own caller left open.
    close_range(3, ~0U, 0);
    execTool(run, tool, emulated);
}

// Reads the tool's output and errors as the run asks, until the tool has
// exited; a helper it leaves behind (wineserver) may hold the pipes open
// longer, so exit, not end of file, ends the run. Closes the parent's ends.
Result collect(const Invocation& run, pid_t child, const RunPipes& pipes)
{
    using Clock = std::chrono::steady_clock;
    const int out = pipes.out[0];
    const int err = pipes.err[0];
    // As long as the parent held a write end itself, no read could ever report the end of the
    // pipe.
    close(pipes.out[1]);
    close(pipes.err[1]);
    if (run.output == Output::BrokenPipe)
        close(out);
    // A pipe's two ends are separate open files, so this flag on the read ends does not change how
    // the tool's writes behave.
    fcntl(err, F_SETFL, O_NONBLOCK);
    if (run.output != Output::BrokenPipe)
        fcntl(out, F_SETFL, O_NONBLOCK);

    Result result;
    // For BrokenPipe the descriptor is closed already; false keeps it out of poll, drain and
    // drainRest.
    bool outOpen = run.output != Output::BrokenPipe;
    bool errOpen = true;
    // A run that does not end by then hangs: on a busy machine (fifteen test
    // programs on two processors) a traced run takes tens of seconds.
    const auto limit = std::chrono::seconds(gOptions.wine && !run.native ? 300 : 180);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextRead = start + std::chrono::milliseconds(run.firstReadAfterMs);
    int status = 0;
    bool exited = false;
    while (!exited) {
        const bool readNow = outOpen && Clock::now() >= nextRead;
        // poll skips a negative descriptor and leaves its revents 0. That holds back the output
        // until nextRead, while errors are read all the time.
        pollfd fds[2] = {{readNow ? out : -1, POLLIN, 0}, {errOpen ? err : -1, POLLIN, 0}};
        // The 10 ms bound how late an exit, the time limit or the next due read is noticed. With
        // no pipe to watch, this is simply the loop's sleep.
        poll(fds, 2, 10);
        // Not tested for POLLIN alone: when the last writer is gone poll reports POLLHUP, and it
        // takes a read of 0 bytes for drain to mark the pipe closed.
        if (readNow && fds[0].revents != 0) {
            drain(out, result.out, outOpen, run.readSize);
            nextRead = Clock::now() + std::chrono::milliseconds(run.readPauseMs);
        }
        if (errOpen && fds[1].revents != 0)
            drain(err, result.err, errOpen);
        // WNOHANG gives 0 while the child runs. What it wrote between the reads above and its exit
        // is still in the pipes, and is fetched after the loop.
        exited = waitpid(child, &status, WNOHANG) == child;
        // After SIGKILL the waiting waitpid collects the child, so no zombie is left. Such a
        // result usually has signal 9 as well as timedOut, and exitCode stays -1.
        if (!exited && Clock::now() - start > limit) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            exited = true;
        }
    }
    // The tool can write no more now, so readSize and readPauseMs no longer count and the rest is
    // taken at once.
    if (outOpen)
        drainRest(out, result.out);
    if (errOpen)
        drainRest(err, result.err);
    if (run.output != Output::BrokenPipe)
        close(out);
    close(err);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

Result runOnce(const Invocation& run)
{
    const std::string& program = run.tool.empty() ? gOptions.tool : run.tool;
    // The emulator runs this machine's builds for another architecture only.
    const bool emulated = run.tool.empty() || run.tool == gOptions.failingQuery ||
                          run.tool == gOptions.statusProbe;
    // Lives until this function returns, so the copy is removed only after collect has seen the
    // tool end.
    std::optional<ReachableCopy> copy;
    if (run.unprivileged)
        copy.emplace(program);
    const std::string tool = copy ? copy->path() : program;
    const RunPipes pipes = openPipes(run);
    const pid_t child = fork();
    if (child == 0)
        startTool(run, pipes, tool, emulated);
    Result result = collect(run, child, pipes);
    // A pipe keeps its order, so the filler comes out first: with 65536 bytes of it, the tool's
    // own output starts at index 65536.
    if (pipes.filler > 0) {
        EXPECT_EQ(result.out.substr(0, pipes.filler), std::string(pipes.filler, 'x'))
            << "the filler";
        result.out.erase(0, std::min(pipes.filler, result.out.size()));
    }
    return result;
}

} // namespace

// Wine, on a busy machine, now and then fails to start a program at all
// ("ShellExecuteEx failed: Internal error", exit status 1, before the
// program runs): that run is made again, up to three times, and said so.
// The tool never prints those words.
Result runTool(const Invocation& run)
{
    Result result = runOnce(run);
    // Two repeats after the first run make three at most. The last result is returned as it is,
    // even if it still holds Wine's message.
    for (int again = 0; again < 2 && gOptions.wine && !run.native &&
                        result.out.find("ShellExecuteEx failed") != std::string::npos;
         ++again) {
        std::printf("Wine could not start the program (ShellExecuteEx failed): run again\n");
        result = runOnce(run);
    }
    return result;
}

Lines linesOf(const std::string& out, const std::string& end)
{
    Lines lines;
    std::size_t start = 0;
    // With the end "\n", "a\nb" gives "a" and "<unterminated>b", so a missing last line end shows
    // up in a comparison. Empty output gives no lines, and a lone "\n" gives one empty line.
    while (start < out.size()) {
        const std::size_t next = out.find(end, start);
        if (next == std::string::npos) {
            lines.push_back("<unterminated>" + out.substr(start));
            break;
        }
        lines.push_back(out.substr(start, next - start));
        start = next + end.size();
    }
    return lines;
}

Lines reportOf(const Invocation& run)
{
    const Result result = runTool(run);
    // These are EXPECT, not ASSERT: the lines are returned even from a failed run, so the caller's
    // comparison can also show what was printed.
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // A native run is no Windows program even with --wine, so its lines end in "\n" whatever the
    // platform's line end is.
    return run.native ? linesOf(result.out, "\n") : linesOf(result.out);
}

Lines report(std::vector<std::string> args, const char* zone)
{
    Invocation run;
    run.args = std::move(args);
    run.zone = zone;
    return reportOf(run);
}

const Lines kBanner = {
    "Quorvane Version " QUORVANE_VERSION,
    QUORVANE_COPYRIGHT,
    "---------------------------------------",
};

// The spelling is part of the expected text, as is that of "Atributes:" below.
const std::string kTimesHeader = "Time atributes (day.month.year/hour.min.sec.milisec/weekday):";

Lines withBanner(const Lines& rest)
{
    Lines lines = kBanner;
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

Lines fullReport(const std::string& path, const std::string& word, const std::string& created,
                 const std::string& modified, const std::string& accessed)
{
    // No blank is put after "Atributes:", so `word` must bring its own if one is expected. The
    // three times each get one.
    return withBanner({"Reading attributes from: " + path, "Atributes:" + word, kTimesHeader,
                       "Created: " + created, "Modified: " + modified,
                       "Last Access: " + accessed});
}

Lines notFound(const std::string& path)
{
    return withBanner({"Reading attributes from: " + path, "file not found"});
}

// timegm reads the fields as UTC whatever TZ says. For 2004-03-05 08:07:03 tm_year is 104 and
// tm_mon is 2, and the result is 1078474023, the seconds of kWinterWrite. A day or hour out of
// range is carried over, not refused.
Instant utc(int year, int month, int day, int hour, int minute, int second, long nanoseconds)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return Instant{static_cast<std::int64_t>(timegm(&fields)), nanoseconds};
}

void setTimes(const std::string& path, Instant modified, Instant accessed, int flags)
{
    // utimensat takes the access time first, the reverse of this function's parameters.
    const timespec times[2] = {{static_cast<time_t>(accessed.seconds), accessed.nanoseconds},
                               {static_cast<time_t>(modified.seconds), modified.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, flags), 0) << path << ": "
                                                                  << std::strerror(errno);
}

std::uint64_t fileTimeTicks(Instant t)
{
    // Counts steps of 100 ns from 1601, which is 11644473600 seconds before 1970, as a Windows
    // FILETIME does. {0, 250} gives 116444736000000002: the odd 50 ns are dropped. The sum is made
    // before the cast, so times between 1601 and 1970 work too.
    return static_cast<std::uint64_t>(t.seconds + 11644473600) * 10000000 +
           static_cast<std::uint64_t>(t.nanoseconds / 100);
}

void setDosAttrib(const std::string& path, const std::string& value)
{
    // The size is passed along, so zero bytes inside the value are stored. Flags of 0 create the
    // attribute or replace an old one.
    ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0)
        << path << ": " << std::strerror(errno);
}

std::string version5Value(std::uint32_t flags, std::uint32_t attrib, std::uint64_t created)
{
    // Shifting the numbers out low byte first gives the same bytes on a machine of either byte
    // order. An attrib of 0x21 becomes 21 00 00 00, and the whole value is 8 + 4 + 4 + 8 = 24
    // bytes.
    std::string value = {'\0', '\0', 5, 0, 5, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        value.push_back(static_cast<char>(flags >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        value.push_back(static_cast<char>(attrib >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        value.push_back(static_cast<char>(created >> (8 * i)));
    return value;
}

Folder::Folder(const char* base)
    : path_(madeFolder((base != nullptr ? std::string(base) : temporaryFolder()) +
                       "/quorvane-test-XXXXXX"))
{
    // Opens the 0700 folder of mkdtemp, so that a run as nobody can reach the files in it.
    chmod(path_.c_str(), 0755);
}

Folder::~Folder()
{
    std::error_code ignored;
    // A test may have taken away the rights to a folder, which would keep its entries from being
    // listed or removed. The top folder gets them back first, then each subfolder before the
    // iterator steps down into it.
    fs::permissions(path_, fs::perms::all, ignored);
    // Symbolic links are left out because fs::permissions follows them and would change a target
    // that may lie outside this folder.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::all, ignored);
    fs::remove_all(path_, ignored);
}

std::string Folder::file(const std::string& name, mode_t mode) const
{
    const std::string full = *this / name;
    const int fd = open(full.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0 || write(fd, "contents\n", 9) != 9 || close(fd) != 0)
        ADD_FAILURE() << "cannot create " << full;
    // Set by chmod because the umask would cut bits from a mode given to open: 0666 under umask
    // 022 would end up as 0644.
    chmod(full.c_str(), mode);
    return full;
}

bool isTmpfs(const char* path)
{
    struct statfs info = {};
    // A path that statfs cannot read counts as not being on a tmpfs.
    return statfs(path, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

std::string whyOthersCannotReach(const std::string& path)
{
    // Goes from `path` itself up to the root, which is its own parent and ends the loop: /a/b, /a,
    // /. The first folder that lacks the search bit for others, or that stat cannot read, is the
    // one named.
    for (fs::path folder = fs::absolute(path);; folder = folder.parent_path()) {
        struct stat status = {};
        if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return "other users cannot reach " + path + " (" + folder.string() +
                   " is closed to them), where a run as nobody needs its files: set TMPDIR "
                   "to a folder they can reach";
        if (folder == folder.parent_path())
            return "";
    }
}

std::string localText(std::int64_t seconds, std::uint32_t nanoseconds, const char* zone)
{
    // Must come before localtime_r, which uses the zone set by then. The guard puts the old TZ
    // back on return.
    const ZoneGuard inZone(zone);
    const std::time_t unixTime = static_cast<std::time_t>(seconds);
    std::tm fields{};
    localtime_r(&unixTime, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d/%d.%d.%d.%d/%d", fields.tm_mday, fields.tm_mon + 1,
                  fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec,
                  static_cast<int>(nanoseconds / 1000000), fields.tm_wday);
    return text;
}

std::string bigEndian(std::uint64_t value, int size)
{
    std::string bytes;
    // bigEndian(0x1234, 4) gives 00 00 12 34. A size too small for the value keeps its low bytes;
    // `size` must not exceed 8, as a shift by 64 bits or more is undefined.
    for (int i = size - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

std::string localText(const statx_timestamp& time, const char* zone)
{
    return localText(time.tv_sec, time.tv_nsec, zone);
}

struct statx statOf(const std::string& path)
{
    struct statx status = {};
    // Flags of 0 follow a symbolic link to its target. If the call fails the test is marked as
    // failed and the caller gets a zeroed struct.
    EXPECT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status), 0)
        << path;
    return status;
}

std::string creationText(const std::string& path, const std::string& modifiedText,
                         const char* zone)
{
    if (Platform::creationIsLastWrite())
        return modifiedText;
    const struct statx status = statOf(path);
    EXPECT_TRUE(status.stx_mask & STATX_BTIME) << "this file system records no birth time";
    return localText(status.stx_btime, zone);
}

int shell(const std::string& command)
{
    // The value is a wait status, not the bare exit code: a command that exits with 127 gives 127
    // << 8, which is 32512. Zero still means success.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::vector<std::string> withoutProc(const std::string& setup)
{
    // execTool appends the tool and its arguments, which sh takes as $0 and "$@"; exec then puts
    // the tool in the shell's place, so its own exit or signal reaches the parent. The steps are
    // joined by &&, so the tool does not start if one fails. By default unshare would make /
    // private, which fails where / is no mount point, hence "unchanged".
    return {"unshare", "--mount", "--propagation", "unchanged", "sh", "-c",
            "mount --make-private /proc && mount -t tmpfs none /proc && " +
                (setup.empty() ? "" : setup + " && ") + "exec \"$0\" \"$@\""};
}

// Whether ptrace is refused here: a child of this process asks to be traced.
bool ptraceRefused()
{
    const pid_t child = fork();
    // Asked in a child so that the test program itself does not become traced. The exit code tells
    // the outcomes apart: 0 allowed, 1 refused with EPERM, 2 another error. Only 1 counts as
    // refused.
    if (child == 0)
        _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : errno == EPERM ? 1 : 2);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 1;
}

const char* whyNoTracer()
{
    // Found out once, on the first call. As the string is static, the pointer returned stays valid
    // until the program ends.
    static const std::string why = [] {
        // 127 is the shell's exit code for a command it cannot find, here in the wait status that
        // shell() returns.
        if (shell("strace -V") == 127 << 8)
            return std::string("strace is not installed");
        if (ptraceRefused())
            return std::string("ptrace is refused here (EPERM), as a sandbox's seccomp profile "
                               "refuses it: strace cannot trace the tool");
        // What strace says when it cannot trace a program: its first line.
        FILE* answer = popen("strace -f -qq -o /dev/null true 2>&1", "r");
        if (answer == nullptr)
            return std::string("cannot start a shell");
        char line[512] = "";
        if (std::fgets(line, sizeof line, answer) == nullptr)
            line[0] = '\0';
        // Read after the first line, because pclose ends the stream. The status decides whether
        // strace works; the line only supplies the reason.
        const int status = pclose(answer);
        line[std::strcspn(line, "\n")] = '\0';
        if (status == 0)
            return std::string();
        return "strace cannot trace a program here: " + std::string(line);
    }();
    return why.empty() ? nullptr : why.c_str();
}

std::vector<std::string> tracer(const std::string& trace, const std::string& calls,
                                const std::vector<std::string>& injections)
{
    // -q: no line of attaching, but one of each process's end ("+++ exited").
    // --seccomp-bpf: the tool stops for the calls traced alone, not for every
    // call, which on a busy machine makes a run take many times as long.
    std::vector<std::string> words = {"strace", "-f", "-q", "--seccomp-bpf", "-o", trace,
                                      "-e", "trace=" + calls};
    // Each fault gets an option of its own, so several can act in one run: "ppoll:error=EINTR"
    // becomes -e inject=ppoll:error=EINTR.
    for (const std::string& injection : injections) {
        words.push_back("-e");
        words.push_back("inject=" + injection);
    }
    return words;
}

Lines traceOf(const std::string& trace)
{
    Lines lines;
    // A trace that cannot be opened gives no lines, which injectedCalls counts as 0.
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string callOf(const std::string& line)
{
    // Skips the process number: "12 ppoll(..." and "12 <... ppoll resumed>..." both give "ppoll".
    std::size_t start = line.find_first_not_of("0123456789 ");
    // The end of a call that another process's line interrupted.
    const char resumed[] = "<... ";
    if (start != std::string::npos && line.compare(start, sizeof resumed - 1, resumed) == 0) {
        start += sizeof resumed - 1;
        const std::size_t end = line.find(' ', start);
        return end == std::string::npos ? "" : line.substr(start, end - start);
    }
    const std::size_t end = line.find('(', start);
    // An exit such as "12 +++ exited with 0 +++" has no parenthesis and ends here. A line of
    // digits and blanks alone leaves `start` at npos, and is caught here too.
    if (start == std::string::npos || end == std::string::npos)
        return "";
    const std::string name = line.substr(start, end - start);
    // Text before a parenthesis that is not purely a call name, as in a signal's line with its
    // dashes, gives "".
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos
               ? name
               : "";
}

int injectedCalls(const Lines& trace, const std::string& name)
{
    int injected = 0;
    for (const std::string& line : trace) {
        // strace puts these marks at the end of a finished call. The first half of an interrupted
        // call has none, so a call split over two lines counts once.
        const bool tampered = line.ends_with(" (INJECTED)") || line.ends_with(" (DELAYED)");
        // `name` may be a part of the call's name: "poll" also counts ppoll and ppoll_time64.
        injected += tampered && callOf(line).find(name) != std::string::npos ? 1 : 0;
    }
    return injected;
}

// kWinterWrite and kSummerAccess as Berlin shows them: 08:07:03 UTC plus one hour in winter,
// 21:59:59 UTC plus two in summer. The 999999999 ns are cut to 999 ms; rounding would carry into
// the next day.
const std::string kWinterWriteText = "5.3.2004/9.7.3.0/5";
const std::string kSummerAccessText = "14.7.2004/23.59.59.999/3";

// GoogleTest must have taken its own flags out of argv before this, as an argument not named here
// is an error. So is an option that lacks its value, since it then matches no branch.
bool parseOptions(int argc, char** argv)
{
    bool known = true;
    for (int i = 1; known && i < argc; ++i) {
        const std::string arg = argv[i];
        // Made absolute because a run may change to another folder before it starts the tool. The
        // Wine loader and the emulator are kept as given, so that PATH can find them.
        if (arg == "--tool" && i + 1 < argc)
            gOptions.tool = fs::absolute(argv[++i]);
        else if (arg == "--failing-query" && i + 1 < argc)
            gOptions.failingQuery = fs::absolute(argv[++i]);
        else if (arg == "--status-probe" && i + 1 < argc)
            gOptions.statusProbe = fs::absolute(argv[++i]);
        else if (arg == "--linux-tool" && i + 1 < argc)
            gOptions.linuxTool = fs::absolute(argv[++i]);
        else if (arg == "--wine")
            gOptions.wine = true;
        else if (arg == "--wine-loader" && i + 1 < argc)
            gOptions.wineLoader = argv[++i];
        else if (arg == "--sanitized")
            gOptions.sanitized = true;
        else if (arg == "--reference-tool" && i + 1 < argc)
            gOptions.referenceTool = fs::absolute(argv[++i]);
        else if (arg == "--other-byte-order")
            gOptions.otherByteOrder = true;
        else if (arg == "--emulator" && i + 1 < argc) {
            // Split at white space with no quoting, so a word of the command cannot contain a
            // blank. A second --emulator adds to the first.
            std::istringstream words(argv[++i]);
            for (std::string word; words >> word;)
                gOptions.emulator.push_back(word);
        }
        else
            known = false;
    }
    // GoogleTest's --gtest_list_tests (CTest's discovery of the cases) runs none.
#ifdef GTEST_FLAG_GET
    const bool listing = GTEST_FLAG_GET(list_tests);
#else
    const bool listing = ::testing::GTEST_FLAG(list_tests);
#endif
    // Listing the cases runs no test, so it works without a tool.
    if (!known || (gOptions.tool.empty() && !listing)) {
        std::fprintf(stderr,
                     "usage: %s --tool PATH [--failing-query PATH] [--status-probe PATH] [--sanitized]\n"
                     "       [--reference-tool PATH]\n"
                     "       [--other-byte-order] [--emulator COMMAND]\n"
                     "       [--wine [--wine-loader COMMAND] [--linux-tool PATH]]\n",
                     argv[0]);
        return false;
    }
    return true;
}

namespace {

// Collects skips during the run and prints them when the test program ends. GoogleTest calls
// OnTestStart first, so test_ holds the name of the running test when a skip arrives. Results that
// are not skips are passed over, and with no skips nothing is printed.
class SkipList : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        test_ = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.skipped())
            return;
        std::string message = result.message();
        // Keeps each skip on one line of the list, even if its message has several.
        std::replace(message.begin(), message.end(), '\n', ' ');
        skips_.push_back(test_ + ": " + message);
    }
    void OnTestProgramEnd(const ::testing::UnitTest& /*unit*/) override
    {
        if (skips_.empty())
            return;
        std::printf("Skipped here, and why:\n");
        for (const std::string& skip : skips_)
            std::printf("  %s\n", skip.c_str());
        std::fflush(stdout);
    }

private:
    std::string test_;
    std::vector<std::string> skips_;
};

} // namespace

// Must be called before the tests run, or earlier skips are missed. GoogleTest's listener list
// takes ownership of the object and deletes it.
void listSkipsAtTheEnd()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipList);
}

} // namespace harness
