// Running the built tool as a user runs it, and what its report must show:
// the test drivers' shared part (the report table, the media table).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace harness {

using Lines = std::vector<std::string>;

struct Options {
    std::string tool;
    std::string failingQuery;
    std::string statusProbe; // tests/status_probe of the tool's build
    std::string linuxTool; // with --wine: the Linux build, to compare with
    bool wine = false;
    // The command that runs a Windows program (--wine-loader): Debian's wine,
    // or its 64-bit loader itself where no 32-bit program runs.
    std::string wineLoader = "wine";
    bool sanitized = false; // the tool is built with AddressSanitizer
    std::string referenceTool; // another build whose reports the tool's must equal
    // The tool runs (under qemu-user) on a CPU whose byte order is not this
    // machine's: a FUSE driver here hands out values in this machine's order.
    bool otherByteOrder = false;
    // The command that runs the tool and the failing-query build, words
    // split at blanks (a cross build's qemu-user with its -L), or empty.
    std::vector<std::string> emulator;
};
extern Options gOptions;

// Where the platforms differ.
struct Platform {
    // Windows text-mode standard output ends each line in CR LF.
    static const char* lineEnd() { return gOptions.wine ? "\r\n" : "\n"; }
    // Wine gives a file on a Linux file system its last-write time as the
    // creation time; the Linux build uses the birth time.
    static bool creationIsLastWrite() { return gOptions.wine; }
};

// ---------------------------------------------------------------------------
// Running the tool.

enum class Output { Pipe, Closed, DevFull, BrokenPipe };

// Berlin's rule of today, which it kept since 1996, as a POSIX TZ string:
// it needs no zone files, so the reports that are not about a zone's history
// run the same where tzdata is not installed (a minimal system, a sandbox).
inline constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

struct Invocation {
    std::vector<std::string> args;
    const char* zone = kBerlin;
    Output output = Output::Pipe;
    std::string cwd;
    // Run as nobody, from a copy of the tool in a folder of its own that
    // nobody can reach, wherever the build is (root's home is 0700).
    bool unprivileged = false;
    std::string tool;          // empty: the tool under test
    bool native = false;       // run `tool` directly, also with --wine
    const char* locale = "C";
    std::vector<std::string> wrapper; // a command that runs the tool (strace ...)

    // How the pipe on standard output behaves (Output::Pipe only).
    bool nonBlocking = false;     // the tool's end, as a parent's event loop may leave it
    bool fullAtStart = false;     // the pipe is full when the tool starts
    int pipeSize = 0;             // F_SETPIPE_SZ; 0 for the default
    int firstReadAfterMs = 0;     // the reader starts this late
    std::size_t readSize = 65536; // and takes at most this much at a time
    int readPauseMs = 0;          // with this pause between reads
};

struct Result {
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    std::string out; // what the tool wrote, without the filler of a full pipe
    std::string err;
};

Result runTool(const Invocation& run);

// The output as lines; each must end in `end`.
Lines linesOf(const std::string& out, const std::string& end = Platform::lineEnd());

// Runs the tool and checks what every run must show: exit status 0, nothing
// on standard error, no hang, no signal.
Lines reportOf(const Invocation& run);
Lines report(std::vector<std::string> args, const char* zone = kBerlin);

extern const Lines kBanner;
extern const std::string kTimesHeader;
Lines withBanner(const Lines& rest);
Lines fullReport(const std::string& path, const std::string& word, const std::string& created,
                 const std::string& modified, const std::string& accessed);
Lines notFound(const std::string& path);

// ---------------------------------------------------------------------------
// Fixtures: files with times set to the nanosecond.

struct Instant {
    std::int64_t seconds;
    long nanoseconds;
};

Instant utc(int year, int month, int day, int hour, int minute, int second, long nanoseconds = 0);
void setTimes(const std::string& path, Instant modified, Instant accessed, int flags = 0);
std::uint64_t fileTimeTicks(Instant t);

// Stores `value` as the file's user.DOSATTRIB, as a file server would.
void setDosAttrib(const std::string& path, const std::string& value);

// A user.DOSATTRIB value in today's server form: empty text, version 5,
// valid_flags, attrib, create_time.
std::string version5Value(std::uint32_t flags, std::uint32_t attrib, std::uint64_t created);

// Where the tests make their files: TMPDIR where it is set (a builder's
// sandbox, whose /tmp may be read-only), else /tmp.
inline std::string temporaryFolder()
{
    const char* given = std::getenv("TMPDIR");
    return given != nullptr && *given != '\0' ? given : "/tmp";
}

// A folder of its own under `base` (null: temporaryFolder()), removed with
// everything in it.
class Folder {
public:
    explicit Folder(const char* base = nullptr);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // A file with a line in it, of the given mode.
    std::string file(const std::string& name, mode_t mode = 0644) const;

private:
    std::string path_;
};

bool isTmpfs(const char* path);

// Why other users cannot reach `path` (a folder on the way is not searchable
// by them), or "": a run as nobody needs its files and its copy of the tool
// there.
std::string whyOthersCannotReach(const std::string& path);

// The C library's zone (TZ) set for as long as the guard lives, then TZ as it
// was, or unset where it was unset; the C library reads each change at once
// (tzset). Defined here, as the unit tests use it too, which are built
// without the rest of the harness (for other architectures).
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            saved_ = previous;
        set(zone);
    }
    ~ZoneGuard()
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

    // Another zone, until the guard ends.
    void set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// `size` bytes of `value`, high byte first.
std::string bigEndian(std::uint64_t value, int size);

// An independent rendering of a Unix time in the zone: the C library's
// localtime_r and printf. Milliseconds truncated.
std::string localText(std::int64_t seconds, std::uint32_t nanoseconds, const char* zone);
std::string localText(const statx_timestamp& time, const char* zone);

struct statx statOf(const std::string& path);

// What the creation line must show for this file, as the platform defines it.
std::string creationText(const std::string& path, const std::string& modifiedText,
                         const char* zone);

// Runs a shell command, its output thrown away; its exit status.
int shell(const std::string& command);

// A wrapper (Invocation::wrapper) that runs the tool in a mount namespace of
// its own whose /proc is an empty tmpfs, as in a chroot or a minimal
// container, after the shell commands `setup` (which may make that /proc
// look like the kernel's). /proc is made private before it is covered, so
// that nothing reaches the machine's own; where / is no mount point (a
// chroot) it cannot be. Needs root.
std::vector<std::string> withoutProc(const std::string& setup = "");

// ---------------------------------------------------------------------------
// Faults injected into the tool's calls with strace.

// Why strace cannot trace the tool here (it is not installed, or ptrace is
// refused, as some container sandboxes' seccomp profiles refuse it), or null.
// Found out by running strace, and ptrace's refusal by a child of its own.
const char* whyNoTracer();

// One function's system calls as strace names them on every architecture
// ("?": a name this one lacks is none): the C library's poll is ppoll where
// there is no poll (arm64, riscv64), its fstatfs fstatfs64 on 32-bit targets.
inline const char kPollCalls[] = "?poll,?ppoll,?ppoll_time64";
inline const char kFstatfsCalls[] = "%fstatfs";

// A wrapper (Invocation::wrapper) that runs the tool under strace, writing
// the calls of the set `calls` into the file `trace` and injecting each of
// `injections` (strace's SET:FAULT, as -e inject= takes it).
std::vector<std::string> tracer(const std::string& trace, const std::string& calls,
                                const std::vector<std::string>& injections = {});

// The calls of a trace, a line each (with the process number first), and
// the end of each process ("+++ exited with 0 +++").
Lines traceOf(const std::string& trace);

// The name of the call a trace line shows ("" for a signal or an exit).
std::string callOf(const std::string& line);

// How many calls of the trace whose name holds `name` strace failed or
// delayed on purpose: an injection that reached none tested nothing.
int injectedCalls(const Lines& trace, const std::string& name);

// A common file: 5 March 2004 09:07:03 and 14 July 2004 23:59:59.999999999 in Berlin.
constexpr Instant kWinterWrite = {1078474023, 0};               // 2004-03-05 08:07:03 UTC
constexpr Instant kSummerAccess = {1089842399, 999999999};      // 2004-07-14 21:59:59.999999999 UTC
extern const std::string kWinterWriteText;
extern const std::string kSummerAccessText;

// Parses the common options into gOptions; false (with usage printed) when
// they are wrong.
bool parseOptions(int argc, char** argv);

// Has the test program end its output with each skipped test and the reason
// it gave, which GoogleTest's own summary leaves out.
void listSkipsAtTheEnd();

} // namespace harness
