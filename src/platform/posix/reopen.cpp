#include "reopen.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/statfs.h>
#include <sys/xattr.h>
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

// A descriptor opened again: the held regular file, as it is now.
bool isTheFileNow(int fd, const OpenFile& file, const struct statx& held)
{
    struct statx status = {};
    return fileStatus(fd, &status) && S_ISREG(status.stx_mode) && isTheFile(status, file, held);
}

// A name that another program keeps moving may lead to another file, or to
// none, for a moment: so many looks by name are tried.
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

// One look for the held file by its name (HeldName): the folder of its last
// component, held open, and that component, which is the held regular file
// now; -1 where the name leads elsewhere.
int findOnce(const OpenFile& file, const struct statx& held, char (&component)[NAME_MAX + 1])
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
        const std::size_t baseLength = std::strlen(base);
        if (folder < 0 || baseLength == 0 || baseLength > NAME_MAX ||
            !statusAt(folder, base, AT_SYMLINK_NOFOLLOW, &status)) {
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
        if (!S_ISREG(status.stx_mode) || !isTheFile(status, file, held)) {
            closeIfOpen(folder);
            return -1;
        }
        std::memcpy(component, base, baseLength + 1);
        return folder;
    }
    closeIfOpen(from);
    return -1;
}

} // namespace

bool isTheFile(const struct statx& now, const OpenFile& file, const struct statx& held)
{
    return sameFile(identityOf(now), file.identity) && unchanged(now, held);
}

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
int openThroughProc(const OpenFile& file, const struct statx& status)
{
    if (!file.regular || !ownProcLink(file.fd))
        return -1;
    const int fd = openat(AT_FDCWD, FdPath(file.fd).c_str(), kReadFlags);
    if (fd >= 0 && isTheFileNow(fd, file, status))
        return fd;
    closeIfOpen(fd);
    return -1;
}

HeldName::~HeldName()
{
    closeIfOpen(folder_);
}

bool HeldName::find(const OpenFile& file, const struct statx& status)
{
    closeIfOpen(folder_);
    folder_ = -1;
    file_ = &file;
    status_ = &status;
    if (!file.regular || file.name == nullptr)
        return false;
    for (int tries = kNameTries; tries > 0 && folder_ < 0; --tries)
        folder_ = findOnce(file, status, base_);
    return folder_ >= 0;
}

ssize_t HeldName::attribute(const char* name, void* value, std::size_t size) const
{
    if (folder_ < 0) {
        errno = ENOENT;
        return -1;
    }
    // The working folder is left only where it can be taken again: a
    // process may stand in a folder it may no longer search.
    const int here = openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || fchdir(here) != 0 || fchdir(folder_) != 0) {
        closeIfOpen(here);
        return -1;
    }
    const ssize_t result = lgetxattr(base_, name, value, size);
    const int error = errno;
    struct statx now = {};
    const bool still = statusAt(folder_, base_, AT_SYMLINK_NOFOLLOW, &now) &&
                       S_ISREG(now.stx_mode) && isTheFile(now, *file_, *status_);
    // Back where it stood, which it could take a moment ago. Where it no
    // longer can, the reading counts as none, and a later look by a
    // relative name starts from the held folder, where it takes nothing but
    // the held file (every look is checked).
    const bool back = fchdir(here) == 0;
    close(here);
    if (!still || !back) {
        errno = still ? EACCES : ESTALE;
        return -1;
    }
    errno = error;
    return result;
}

int HeldName::openForReading(bool onlyFilesAndFolders, bool* moved) const
{
    struct statx folder = {};
    if (folder_ < 0 || !onlyFilesAndFolders || !fileStatus(folder_, &folder) ||
        folder.stx_dev_major != file_->identity.devMajor ||
        folder.stx_dev_minor != file_->identity.devMinor)
        return -1;
    const int fd = openat(folder_, base_, kReadFlags | O_NOFOLLOW);
    if (fd >= 0 && isTheFileNow(fd, *file_, *status_))
        return fd;
    if (fd >= 0)
        *moved = true;
    closeIfOpen(fd);
    return -1;
}
