#include "open_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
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

// A failure of a /proc/self/fd path itself: no /proc, or not this process's.
bool noProcLink()
{
    return errno == ENOENT || errno == ENOTDIR;
}

bool isTheFile(const struct statx& status, const OpenFile& file)
{
    return status.stx_ino == file.inode && status.stx_dev_major == file.devMajor &&
           status.stx_dev_minor == file.devMinor;
}

bool isTheFile(int fd, const OpenFile& file)
{
    struct statx status {};
    return fileStatus(fd, STATX_INO, &status) && isTheFile(status, file);
}

// Whether the name still leads to the file the handle holds.
bool nameLeadsToFile(const OpenFile& file)
{
    const int fd = open(file.name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool same = isTheFile(fd, file);
    close(fd);
    return same;
}

ssize_t readAttribute(const OpenFile& file, const char* name, void* value, std::size_t size)
{
    const ssize_t read = getxattr(FdPath(file.fd).c_str(), name, value, size);
    if (read >= 0 || !noProcLink())
        return read;
    // Without /proc: by name, between two checks that it is still this file.
    if (!nameLeadsToFile(file)) {
        errno = ESTALE;
        return -1;
    }
    const ssize_t byName = getxattr(file.name, name, value, size);
    const int error = errno;
    if (!nameLeadsToFile(file)) {
        errno = ESTALE;
        return -1;
    }
    errno = error;
    return byName;
}

// The file opened again, for reading: never read, so the access time stays;
// non-blocking and without a controlling terminal, in case it is not a
// regular file after all. -1 when it cannot be opened so.
int reopenForReading(const OpenFile& file)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(FdPath(file.fd).c_str(), kFlags);
    if (fd >= 0 || !noProcLink())
        return fd;
    fd = open(file.name, kFlags);
    if (fd >= 0 && !isTheFile(fd, file)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool readFatAttributes(const OpenFile& file, std::uint32_t* byte)
{
    const int fd = reopenForReading(file);
    if (fd < 0)
        return false;
    const bool answered = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, byte) == 0;
    close(fd);
    return answered;
}

statx_timestamp timestamp(const timespec& time)
{
    return statx_timestamp{time.tv_sec, static_cast<std::uint32_t>(time.tv_nsec), 0};
}

} // namespace

const RecordReader kSystemReader = {readAttribute, readFatAttributes};

bool readExactly(const RecordReader& read, const OpenFile& file, const char* name, void* value,
                 std::size_t size)
{
    return read.attribute(file, name, value, size) == static_cast<ssize_t>(size);
}

bool fileStatus(int fd, unsigned mask, struct statx* status)
{
    if (statx(fd, "", AT_EMPTY_PATH, mask, status) == 0)
        return true;
    struct stat old {};
    if (fstat(fd, &old) != 0)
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
