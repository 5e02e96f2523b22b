#include "reopen.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_status.h"

namespace {

// /proc, where it is the kernel's proc file system: its mount, asked once,
// without a descriptor. In a chroot /proc may be a plain folder, whose links
// lead wherever whoever made them chose. A mount's number is never 0: where
// it shows as 0, it was not handed on (qemu-user), and /proc is not used.
enum class Proc : std::uint8_t { Unknown, Kernel, Other };
Proc gProc = Proc::Unknown;
std::uint64_t gProcMount = 0;

bool kernelProc()
{
    if (gProc == Proc::Unknown) {
        struct statfs fileSystem = {};
        struct statx root = {};
        const bool kernel = statfs("/proc", &fileSystem) == 0 &&
                            static_cast<std::uint32_t>(fileSystem.f_type) == PROC_SUPER_MAGIC &&
                            statx(AT_FDCWD, "/proc", 0, STATX_MNT_ID, &root) == 0 &&
                            (root.stx_mask & STATX_MNT_ID) != 0 && root.stx_mnt_id != 0;
        gProc = kernel ? Proc::Kernel : Proc::Other;
        gProcMount = root.stx_mnt_id;
    }
    return gProc == Proc::Kernel;
}

// The held file, as it is now: the same file, with the times, size, mode
// and owner of the status `held`.
bool isTheFileNow(const struct statx& status, const OpenFile& file, const struct statx& held)
{
    return sameFile(identityOf(status), file.identity) &&
           sameTime(status.stx_ctime, held.stx_ctime) &&
           sameTime(status.stx_mtime, held.stx_mtime) && status.stx_size == held.stx_size &&
           status.stx_mode == held.stx_mode && status.stx_uid == held.stx_uid &&
           status.stx_gid == held.stx_gid;
}

// A descriptor opened again: the held regular file, as it is now.
bool isTheFileNow(int fd, const OpenFile& file, const struct statx& held)
{
    struct statx status = {};
    return fileStatus(fd, &status) && S_ISREG(status.stx_mode) && isTheFileNow(status, file, held);
}

// A name that another program keeps moving may lead to another file, or to
// none, for a moment: so many opens by name are tried.
constexpr int kNameTries = 3;
// Symbolic links followed by hand, at most, as the kernel follows at most 40.
constexpr int kMaxLinks = 40;

// The file opened again for reading, never read, so the access time stays;
// non-blocking and without a controlling terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Closes `fd` unless it is none or AT_FDCWD (both negative).
void closeIfOpen(int fd)
{
    if (fd >= 0)
        close(fd);
}

// The held file opened again for reading through its name, one step at a
// time, so that only that regular file is ever opened, whatever the name or
// a folder on its way leads to meanwhile: the folder of the last component
// is held, the component is looked at without following it, and only where
// it is the held file is it opened from that folder, without following a
// link (a link put in its place meanwhile is not opened). A component that
// is a symbolic link is read and followed, from the folder that holds it.
int openByName(const OpenFile& file, const struct statx& held)
{
    char path[PATH_MAX];
    const std::size_t length = std::strlen(file.name);
    if (length == 0 || length >= sizeof path)
        return -1;
    std::memcpy(path, file.name, length + 1);
    int from = AT_FDCWD; // the folder `path` is relative to
    for (int links = 0; links <= kMaxLinks; ++links) {
        // The folder part and the last component.
        const std::size_t slash = std::string_view(path).rfind('/');
        const char* base = slash != std::string_view::npos ? path + slash + 1 : path;
        const char* folderPath = ".";
        if (slash == 0) {
            folderPath = "/";
        } else if (slash != std::string_view::npos) {
            path[slash] = '\0';
            folderPath = path;
        }
        const int folder = openat(from, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
        closeIfOpen(from);
        from = -1;
        struct statx status = {};
        if (folder < 0 || *base == '\0' || !statusAt(folder, base, AT_SYMLINK_NOFOLLOW, &status)) {
            closeIfOpen(folder);
            return -1;
        }
        if (S_ISLNK(status.stx_mode)) {
            char target[PATH_MAX];
            const ssize_t size = readlinkat(folder, base, target, sizeof target - 1);
            if (size <= 0) {
                closeIfOpen(folder);
                return -1;
            }
            target[size] = '\0';
            std::memcpy(path, target, static_cast<std::size_t>(size) + 1);
            from = folder; // a relative target is relative to the link's folder
            continue;
        }
        int fd = -1;
        if (S_ISREG(status.stx_mode) && isTheFileNow(status, file, held))
            fd = openat(folder, base, kReadFlags | O_NOFOLLOW);
        closeIfOpen(folder);
        if (fd >= 0 && !isTheFileNow(fd, file, held)) {
            close(fd);
            fd = -1;
        }
        return fd;
    }
    closeIfOpen(from);
    return -1;
}

} // namespace

FdPath::FdPath(int fd)
{
    constexpr char kPrefix[] = "/proc/self/fd/";
    std::memcpy(path_, kPrefix, sizeof kPrefix - 1);
    *std::to_chars(path_ + sizeof kPrefix - 1, path_ + sizeof path_ - 1, fd).ptr = '\0';
}

// A folder mounted over /proc/PID or /proc/PID/fd (another process's links,
// say), or anything mounted over the link, lies in a mount of its own; in
// another PID namespace's /proc this process has no folder.
bool ownProcLink(int fd)
{
    struct statx link = {};
    return kernelProc() &&
           statx(AT_FDCWD, FdPath(fd).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID,
                 &link) == 0 &&
           (link.stx_mask & STATX_MNT_ID) != 0 && link.stx_mnt_id == gProcMount &&
           S_ISLNK(link.stx_mode);
}

// Only a regular file is opened again (a device's open may act), and only a
// descriptor of the held file is kept.
int openForReading(const OpenFile& file, const struct statx& status)
{
    if (!file.regular)
        return -1;
    if (ownProcLink(file.fd)) {
        const int fd = openat(AT_FDCWD, FdPath(file.fd).c_str(), kReadFlags);
        if (fd >= 0 && isTheFileNow(fd, file, status))
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    for (int tries = kNameTries; tries > 0; --tries) {
        const int fd = openByName(file, status);
        if (fd >= 0)
            return fd;
    }
    return -1;
}
