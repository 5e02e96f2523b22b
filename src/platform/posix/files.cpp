// CreateFileA, GetFileAttributesA, GetFileTime and CloseHandle on POSIX.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_time.h"
#include "win32.h"
#include "windows_record.h"

namespace {

HANDLE handleFromFd(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

int fdFromHandle(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

// The path that reaches an open file, for the calls that take a path:
// fgetxattr refuses an O_PATH descriptor, its /proc/self/fd link does not.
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

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (name == nullptr || access != FILE_READ_ATTRIBUTES || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    const int fd = open(name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // O_PATH opens a directory; the Windows open without backup semantics does not.
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return handleFromFd(fd);
}

DWORD GetFileAttributesA(LPCSTR name)
{
    struct statx status {};
    if (name == nullptr || statx(AT_FDCWD, name, 0, STATX_TYPE | STATX_MODE, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return windowsAttributeWord(name, status.stx_mode);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    struct statx status {};
    constexpr unsigned kTimes = STATX_BTIME | STATX_ATIME | STATX_MTIME | STATX_CTIME;
    if (statx(fdFromHandle(file), "", AT_EMPTY_PATH, kTimes, &status) != 0)
        return FALSE;
    if (creation != nullptr)
        *creation = windowsCreationTime(FdPath(fdFromHandle(file)).c_str(), status);
    if (lastAccess != nullptr)
        *lastAccess = fileTimeFromStatx(status.stx_atime);
    if (lastWrite != nullptr)
        *lastWrite = fileTimeFromStatx(status.stx_mtime);
    return TRUE;
}

BOOL CloseHandle(HANDLE file)
{
    return close(fdFromHandle(file)) == 0 ? TRUE : FALSE;
}
