// CreateFileA, GetFileAttributesA, GetFileTime and CloseHandle on POSIX.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "attributes.h"
#include "dos_attrib.h"
#include "file_time.h"
#include "win32.h"

namespace {

HANDLE handleFromFd(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

int fdFromHandle(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

// What a Windows client stored for the file (links followed). No value, one
// the user may not read, one longer than servers read, or a file system
// without extended attributes: nothing stored.
StoredDosInfo readStoredDosInfo(const char* path)
{
    unsigned char value[kDosAttribMaxSize];
    const ssize_t size = getxattr(path, kDosAttribName, value, sizeof value);
    if (size <= 0)
        return {};
    return parseDosAttrib(value, static_cast<std::size_t>(size));
}

// fgetxattr refuses an O_PATH descriptor; its /proc/self/fd link reaches the
// same open file.
StoredDosInfo readStoredDosInfo(int fd)
{
    constexpr char kPrefix[] = "/proc/self/fd/";
    char path[sizeof kPrefix + 16];
    std::memcpy(path, kPrefix, sizeof kPrefix - 1);
    char* end = std::to_chars(path + sizeof kPrefix - 1, path + sizeof path - 1, fd).ptr;
    *end = '\0';
    return readStoredDosInfo(path);
}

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
    const StoredDosInfo stored = readStoredDosInfo(name);
    if (stored.hasAttributes)
        return storedAttributeWord(stored.attributes, name);
    return attributeWord(status.stx_mode, name);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    struct statx status {};
    constexpr unsigned kTimes = STATX_BTIME | STATX_ATIME | STATX_MTIME | STATX_CTIME;
    if (statx(fdFromHandle(file), "", AT_EMPTY_PATH, kTimes, &status) != 0)
        return FALSE;
    if (creation != nullptr) {
        const StoredDosInfo stored = readStoredDosInfo(fdFromHandle(file));
        *creation = stored.hasCreationTime ? fileTimeFromTicks(stored.creationTime)
                                           : fileTimeFromStatx(creationTimestamp(status));
    }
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
