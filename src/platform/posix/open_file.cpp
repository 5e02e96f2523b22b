#include "open_file.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The path that reaches an open file, for the calls that take a path:
// getxattr and open refuse an O_PATH descriptor, its /proc/self/fd link does
// not.
class FdPath {
public:
    explicit FdPath(int fd)
    {
        constexpr char kPrefix[] = "/proc/self/fd/";
        std::memcpy(path_, kPrefix, sizeof kPrefix - 1);
        *std::to_chars(path_ + sizeof kPrefix - 1, path_ + sizeof path_ - 1, fd).ptr = '\0';
    }
    const char* c_str() const { return path_; }

private:
    char path_[sizeof "/proc/self/fd/" + 16]{};
};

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

// Whether /proc/self/fd/N is, now, this process's own link to the held
// descriptor: the link itself lies in the mount of the kernel's /proc. A
// folder mounted over /proc/PID or /proc/PID/fd (another process's links,
// say), or anything mounted over the link, lies in a mount of its own; in
// another PID namespace's /proc this process has no folder. Asked before
// every reading through it, with no descriptor.
bool ownProcLink(const OpenFile& file)
{
    struct statx link = {};
    return kernelProc() &&
           statx(AT_FDCWD, FdPath(file.fd).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID,
                 &link) == 0 &&
           (link.stx_mask & STATX_MNT_ID) != 0 && link.stx_mnt_id == gProcMount &&
           S_ISLNK(link.stx_mode);
}

constexpr unsigned kWhichFile = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
                                STATX_SIZE | STATX_BTIME | STATX_MTIME | STATX_CTIME;

// The held file, as its records are read now: the same file, with the times,
// size, mode and owner of the status they are read for.
bool isTheFileNow(const struct statx& status, const OpenFile& file)
{
    const struct statx& held = file.status;
    return sameFile(identityOf(status), file.identity) &&
           sameTime(status.stx_ctime, held.stx_ctime) &&
           sameTime(status.stx_mtime, held.stx_mtime) && status.stx_size == held.stx_size &&
           status.stx_mode == held.stx_mode && status.stx_uid == held.stx_uid &&
           status.stx_gid == held.stx_gid;
}

// A descriptor opened again: the held regular file, as its records are read now.
bool isTheFileNow(int fd, const OpenFile& file)
{
    struct statx status = {};
    return fileStatus(fd, kWhichFile, &status) && S_ISREG(status.stx_mode) &&
           isTheFileNow(status, file);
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
int openByName(const OpenFile& file)
{
    char path[PATH_MAX];
    const std::size_t length = std::strlen(file.name);
    if (length == 0 || length >= sizeof path)
        return kNotReadable;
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
        if (folder < 0 || *base == '\0' ||
            !statusAt(folder, base, AT_SYMLINK_NOFOLLOW, kWhichFile, &status)) {
            closeIfOpen(folder);
            return kNotReadable;
        }
        if (S_ISLNK(status.stx_mode)) {
            char target[PATH_MAX];
            const ssize_t size = readlinkat(folder, base, target, sizeof target - 1);
            if (size <= 0) {
                closeIfOpen(folder);
                return kNotReadable;
            }
            target[size] = '\0';
            std::memcpy(path, target, static_cast<std::size_t>(size) + 1);
            from = folder; // a relative target is relative to the link's folder
            continue;
        }
        int fd = -1;
        if (S_ISREG(status.stx_mode) && isTheFileNow(status, file))
            fd = openat(folder, base, kReadFlags | O_NOFOLLOW);
        closeIfOpen(folder);
        if (fd >= 0 && !isTheFileNow(fd, file)) {
            close(fd);
            fd = -1;
        }
        return fd >= 0 ? fd : kNotReadable;
    }
    closeIfOpen(from);
    return kNotReadable;
}

// Only a regular file is opened again (a device's open may act), and only a
// descriptor of the held file is kept.
int openForReading(const OpenFile& file)
{
    if (!file.regular)
        return kNotReadable;
    if (ownProcLink(file)) {
        const int fd = openat(AT_FDCWD, FdPath(file.fd).c_str(), kReadFlags);
        if (fd >= 0 && isTheFileNow(fd, file))
            return fd;
        if (fd >= 0)
            close(fd);
        return kNotReadable;
    }
    for (int tries = kNameTries; tries > 0; --tries) {
        const int fd = openByName(file);
        if (fd >= 0)
            return fd;
    }
    return kNotReadable;
}

int readableFd(const OpenFile& file)
{
    if (file.readFd == -1)
        file.readFd = openForReading(file);
    return file.readFd;
}

ssize_t readAttribute(const OpenFile& file, const char* name, void* value, std::size_t size)
{
    if (ownProcLink(file))
        return getxattr(FdPath(file.fd).c_str(), name, value, size);
    const int fd = readableFd(file);
    if (fd < 0) {
        errno = EACCES;
        return -1;
    }
    return fgetxattr(fd, name, value, size);
}

bool askDriver(const OpenFile& file, unsigned long request, void* value)
{
    const int fd = readableFd(file);
    return fd >= 0 && ioctl(fd, request, value) == 0;
}

statx_timestamp timestamp(const timespec& time)
{
    return statx_timestamp{time.tv_sec, static_cast<std::uint32_t>(time.tv_nsec), 0};
}

} // namespace

const RecordReader kSystemReader = {readAttribute, askDriver};

FileIdentity identityOf(const struct statx& status)
{
    FileIdentity identity;
    identity.devMajor = status.stx_dev_major;
    identity.devMinor = status.stx_dev_minor;
    identity.inode = status.stx_ino;
    identity.hasBirth = (status.stx_mask & STATX_BTIME) != 0;
    if (identity.hasBirth) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    if (a.inode != b.inode || a.devMajor != b.devMajor || a.devMinor != b.devMinor)
        return false;
    return !a.hasBirth || !b.hasBirth ||
           (a.birthSeconds == b.birthSeconds && a.birthNanoseconds == b.birthNanoseconds);
}

bool sameTime(const statx_timestamp& a, const statx_timestamp& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void forgetReadableFd(const OpenFile& file)
{
    if (file.readFd >= 0)
        close(file.readFd);
    file.readFd = -1;
}

void closeOpenFile(OpenFile& file)
{
    forgetReadableFd(file);
    if (file.fd >= 0)
        close(file.fd);
    file = OpenFile{};
}

bool readExactly(const RecordReader& read, const OpenFile& file, const char* name, void* value,
                 std::size_t size)
{
    return read.attribute(file, name, value, size) == static_cast<ssize_t>(size);
}

bool fileStatus(int fd, unsigned mask, struct statx* status, int sync)
{
    return statusAt(fd, "", AT_EMPTY_PATH | sync, mask, status);
}

bool statusAt(int folder, const char* path, int flags, unsigned mask, struct statx* status)
{
    if (statx(folder, path, flags, mask, status) == 0)
        return true;
    // fstatat, which takes the same flags; of a descriptor itself it is what
    // fstat is on Linux, whose nanoseconds qemu-user 10 drops on some
    // targets (s390x).
    struct stat old = {};
    if (fstatat(folder, path, &old, flags & ~AT_STATX_SYNC_TYPE) != 0)
        return false;
    *status = {};
    status->stx_mask = STATX_BASIC_STATS & ~STATX_BLOCKS;
    status->stx_mode = static_cast<std::uint16_t>(old.st_mode);
    status->stx_nlink = static_cast<std::uint32_t>(old.st_nlink);
    status->stx_uid = old.st_uid;
    status->stx_gid = old.st_gid;
    status->stx_ino = old.st_ino;
    status->stx_size = static_cast<std::uint64_t>(old.st_size);
    status->stx_dev_major = major(old.st_dev);
    status->stx_dev_minor = minor(old.st_dev);
    status->stx_atime = timestamp(old.st_atim);
    status->stx_mtime = timestamp(old.st_mtim);
    status->stx_ctime = timestamp(old.st_ctim);
    return true;
}
