// The report table's shared part, beside the harness's: the volumes it
// mounts, and the races it runs against the tool, some of them on strace's
// trace of the tool's calls.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "../harness.h"
#include "prerequisites.h"

namespace table {

using harness::Folder;
using harness::Invocation;
using harness::Lines;
using harness::shell;

// So many runs of a race, or a fifth of them under qemu-user, whose runs
// take thirty times as long: what they test is the same on every CPU.
int racingRuns(int runs);

// A report of `name`, which another program keeps changing, is one of the
// reports given: each file's, with its own record or derived. Runs `runs`
// reports with the wrapper given; the number that were none of them, and in
// `shown`, where given, how many were each of them.
int mixedReports(const std::string& name, const std::vector<Lines>& reports,
                 const std::vector<std::string>& wrapper, int runs,
                 std::vector<int>* shownOut = nullptr);

// A fresh file system in an 8 MiB image file, made with `make IMAGE` and
// mounted with `mount IMAGE MOUNT_POINT` for the lifetime of the object.
// `skipReason` is set where this machine cannot (the reason given, or ""),
// `error` where making or mounting it fails.
class ImageVolume {
public:
    ImageVolume(const std::string& skipReason, const std::string& make, const std::string& mount,
                const char* makeFails, const char* mountFails)
    {
        if (!skipReason.empty()) {
            skipReason_ = skipReason;
            return;
        }
        const std::string image = folder_ / "volume.img";
        mountPoint_ = folder_ / "mnt";
        if (mkdir(mountPoint_.c_str(), 0755) != 0 ||
            shell("truncate -s 8M '" + image + "' && " + make + " '" + image + "'") != 0) {
            error_ = makeFails;
            return;
        }
        if (shell(mount + " '" + image + "' '" + mountPoint_ + "'") != 0) {
            error_ = mountFails;
            return;
        }
        mounted_ = true;
    }
    ~ImageVolume()
    {
        if (mounted_ && shell("umount '" + mountPoint_ + "'") != 0)
            shell("umount -l '" + mountPoint_ + "'");
    }
    ImageVolume(const ImageVolume&) = delete;
    ImageVolume& operator=(const ImageVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& error() const { return error_; }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }

private:
    Folder folder_;
    std::string mountPoint_;
    std::string skipReason_;
    std::string error_;
    bool mounted_ = false;
};

// ext4 made with 128-byte inodes, as old and small file systems are: no birth
// time, and time stamps in whole seconds, so that the change time stays the
// same across changes within a second.
class WholeSecondVolume : public ImageVolume {
public:
    WholeSecondVolume()
        : ImageVolume(kLoopMount.whyNot(), "mkfs.ext4 -q -F -I 128", "mount -o loop",
                      "mkfs.ext4 cannot make a file system", "the image cannot be mounted")
    {
    }
};

// A step of another program that acts while the tool runs under strace: it
// waits until a line of the trace holds every text of `seen` (a call made,
// or being made: strace shows a delayed call's start), then acts. A call
// that another process's line interrupts is shown as its start
// ("<unfinished ...>") and its end: a step that is to come after the call
// asks for kCallMade too.
struct TraceStep {
    std::vector<std::string> seen;
    std::function<void()> act;
};

// The text of a line that shows a call that was made (its result).
inline constexpr char kCallMade[] = ") = ";

// Runs `run`, traced into `trace`, while another program takes `steps`:
// true where it took every one while the tool ran, with the report in
// `lines`; false where a step came too late (a busy machine), so that the
// run tested nothing.
bool reportWithSteps(const std::string& trace, const std::vector<TraceStep>& steps,
                     const Invocation& run, Lines* lines);

// Waits until the clock starts a new second, so that what follows has as
// much of one as there is.
void waitForANewSecond();

// So many tries of a run whose steps come too late: on a busy machine, or
// under qemu-user, whose own calls come between the tool's.
inline constexpr int kStepTries = 10;
inline constexpr char kStepsTooLate[] = "the other program's steps came too late in every run "
                                        "(a busy machine, or an emulator's own calls)";

// A pass-through file system: bindfs (FUSE) finds a file by its path for
// every call and hands on the inode numbers of the file systems below it.
// A tmpfs holding two more tmpfs (a/ and b/, whose first files have the same
// inode number), seen through bindfs for the lifetime of the object, with
// bindfs's `options`. `skipReason` is set where this machine cannot mount one.
class PassThrough {
public:
    explicit PassThrough(const std::string& options = "")
    {
        if (!have(kBindfs)) {
            skipReason_ = kBindfs.whyNot();
            return;
        }
        source_ = folder_ / "source";
        view_ = folder_ / "view";
        const std::string mounts = "mkdir '" + source_ + "' '" + view_ + "' && mount -t tmpfs " +
                                   "quorvane '" + source_ + "' && mkdir '" + source_ + "/a' '" +
                                   source_ + "/b' && mount -t tmpfs quorvane '" + source_ +
                                   "/a' && mount -t tmpfs quorvane '" + source_ + "/b'";
        if (shell(mounts) != 0) {
            error_ = "cannot mount the tmpfs below";
            return;
        }
        mounted_ = 1;
        if (shell("bindfs " + options + " '" + source_ + "' '" + view_ + "'") != 0) {
            error_ = "bindfs (Debian package bindfs) cannot mount the view";
            return;
        }
        mounted_ = 2;
    }
    ~PassThrough()
    {
        if (mounted_ >= 2)
            shell("umount '" + view_ + "' || umount -l '" + view_ + "'");
        // bindfs may still hold the source for a moment after its view is gone.
        if (mounted_ >= 1)
            shell("umount '" + source_ + "/a' '" + source_ + "/b'; umount '" + source_ +
                  "' || umount -l '" + source_ + "'");
    }
    PassThrough(const PassThrough&) = delete;
    PassThrough& operator=(const PassThrough&) = delete;

    bool mounted() const { return mounted_ == 2; }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& error() const { return error_; }
    std::string source(const std::string& name) const { return source_ + "/" + name; }
    std::string view(const std::string& name) const { return view_ + "/" + name; }

private:
    Folder folder_;
    std::string source_;
    std::string view_;
    std::string skipReason_;
    std::string error_;
    int mounted_ = 0;
};

// Names outside any single-byte code page. The Windows build asks for UTF-8
// as its code page in its manifest; Wine reaches such a Unix name only when
// it runs under a UTF-8 locale.
inline constexpr const char* kWideNames[] = {
    "café.txt",                    // accented Latin
    "日本語の報告.txt",            // CJK
    "αρχείο.txt",                  // Greek
    "отчёт.txt",                   // Cyrillic
    "report-\xF0\x9F\x93\x84.txt", // outside the basic plane: U+1F4C4
    "e\xCC\x81t\xC3\xA9.txt",      // a combining mark: e, U+0301, then a precomposed é
};

} // namespace table
