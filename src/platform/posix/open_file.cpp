#include "open_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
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

// Whether /proc is the kernel's proc file system, asked once. Only then is
// /proc/self this process's own folder and /proc/self/fd/N its descriptor N:
// in a chroot /proc may be a plain folder, whose links lead wherever whoever
// made them chose.
enum class Proc : std::uint8_t { Unknown, Kernel, Other };
Proc gProc = Proc::Unknown;

bool kernelProc()
{
    if (gProc == Proc::Unknown) {
        const int fd = open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct statfs fileSystem = {};
        const bool kernel = fd >= 0 && fstatfs(fd, &fileSystem) == 0 &&
                            static_cast<std::uint32_t>(fileSystem.f_type) == PROC_SUPER_MAGIC;
        if (fd >= 0)
            close(fd);
        gProc = kernel ? Proc::Kernel : Proc::Other;
    }
    return gProc == Proc::Kernel;
}

bool isTheFile(const struct statx& status, const OpenFile& file)
{
    return status.stx_ino == file.inode && status.stx_dev_major == file.devMajor &&
           status.stx_dev_minor == file.devMinor;
}

bool isTheFile(int fd, const OpenFile& file)
{
    struct statx status = {};
    return fileStatus(fd, STATX_INO, &status) && isTheFile(status, file);
}

// A name that another program keeps moving may lead to another file, or to
// none, for a moment: so many opens by name are tried.
constexpr int kNameTries = 3;

// The file opened again for reading, never read, so the access time stays;
// non-blocking and without a controlling terminal, in case what the name
// leads to now is no regular file. Only a regular file is opened again (a
// device's open may act), and only a descriptor of the held file is kept.
int openForReading(const OpenFile& file)
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!file.regular)
        return kNotReadable;
    const bool proc = kernelProc();
    for (int tries = proc ? 1 : kNameTries; tries > 0; --tries) {
        // Where it fails, there is no read permission, or the name leads
        // nowhere for now.
        const int fd = open(proc ? FdPath(file.fd).c_str() : file.name, kFlags);
        if (fd >= 0 && isTheFile(fd, file))
            return fd;
        if (fd >= 0)
            close(fd);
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
    if (kernelProc())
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

void closeOpenFile(OpenFile& file)
{
    if (file.readFd >= 0)
        close(file.readFd);
    if (file.fd >= 0)
        close(file.fd);
    file = OpenFile{};
}

bool readExactly(const RecordReader& read, const OpenFile& file, const char* name, void* value,
                 std::size_t size)
{
    return read.attribute(file, name, value, size) == static_cast<ssize_t>(size);
}

bool fileStatus(int fd, unsigned mask, struct statx* status)
{
    if (statx(fd, "", AT_EMPTY_PATH, mask, status) == 0)
        return true;
    // fstatat of the descriptor itself, as fstat does on Linux: qemu-user
    // 10's fstat drops the nanoseconds on some targets (s390x).
    struct stat old = {};
    if (fstatat(fd, "", &old, AT_EMPTY_PATH) != 0)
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
