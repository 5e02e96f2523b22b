// CreateFileA, GetFileAttributesA, GetFileTime and CloseHandle on POSIX.
//
// A handle is an O_PATH descriptor. On Windows, a file opened without delete
// sharing keeps its name: no other file can take it while the handle is
// open, so a query by that name answers for the file the handle holds. POSIX
// has no such lock, so the layer remembers the name each handle was opened
// for and answers such a query through the handle.

#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_time.h"
#include "open_file.h"
#include "win32.h"
#include "windows_record.h"

namespace {

// The handles open now. A name the system can open is shorter than PATH_MAX.
struct Held {
    OpenFile file;
    char name[PATH_MAX]{};
};
constexpr int kMaxHeld = 8;
Held gHeld[kMaxHeld];

HANDLE handleFromFd(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

int fdFromHandle(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

Held* heldByHandle(HANDLE handle)
{
    const int fd = fdFromHandle(handle);
    for (Held& held : gHeld) {
        if (held.file.name != nullptr && held.file.fd == fd)
            return &held;
    }
    return nullptr;
}

bool sameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The most recent handle opened for `name`, if one is open.
Held* heldByName(const char* name)
{
    Held* found = nullptr;
    for (Held& held : gHeld) {
        if (held.file.name != nullptr && sameName(held.file.name, name) &&
            (found == nullptr || held.file.fd > found->file.fd))
            found = &held;
    }
    return found;
}

Held* freeSlot()
{
    for (Held& held : gHeld) {
        if (held.file.name == nullptr)
            return &held;
    }
    return nullptr;
}

// Opens `name` for attribute access: an O_PATH descriptor, links followed.
// Fills `file` but its name; false when the name cannot be opened, or leads
// to a directory and `directories` is false.
bool openName(const char* name, bool directories, OpenFile* file)
{
    const int fd = open(name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statx status = {};
    if (!fileStatus(fd, STATX_TYPE | STATX_INO, &status) ||
        (!directories && S_ISDIR(status.stx_mode))) {
        close(fd);
        return false;
    }
    struct statfs fileSystem = {};
    file->fd = fd;
    file->regular = S_ISREG(status.stx_mode);
    file->fsType =
        fstatfs(fd, &fileSystem) == 0 ? static_cast<std::uint32_t>(fileSystem.f_type) : 0;
    file->devMajor = status.stx_dev_major;
    file->devMinor = status.stx_dev_minor;
    file->inode = status.stx_ino;
    return true;
}

DWORD attributesOf(const OpenFile& file)
{
    struct statx status = {};
    if (!fileStatus(file.fd, STATX_TYPE | STATX_MODE, &status))
        return INVALID_FILE_ATTRIBUTES;
    return windowsAttributeWord(file, status.stx_mode);
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (name == nullptr || access != FILE_READ_ATTRIBUTES || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    Held* slot = freeSlot();
    const std::size_t length = std::strlen(name);
    OpenFile file;
    // O_PATH opens a directory; the Windows open without backup semantics does not.
    if (slot == nullptr || length >= sizeof slot->name || !openName(name, false, &file))
        return INVALID_HANDLE_VALUE;
    std::memcpy(slot->name, name, length + 1);
    file.name = slot->name;
    slot->file = file;
    return handleFromFd(file.fd);
}

DWORD GetFileAttributesA(LPCSTR name)
{
    if (name == nullptr)
        return INVALID_FILE_ATTRIBUTES;
    if (const Held* held = heldByName(name))
        return attributesOf(held->file);
    // No handle holds the name: the file it leads to now, a directory too.
    OpenFile file;
    if (!openName(name, true, &file))
        return INVALID_FILE_ATTRIBUTES;
    file.name = name;
    const DWORD word = attributesOf(file);
    closeOpenFile(file);
    return word;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    const Held* held = heldByHandle(handle);
    struct statx status = {};
    constexpr unsigned kTimes = STATX_TYPE | STATX_BTIME | STATX_ATIME | STATX_MTIME | STATX_CTIME;
    if (held == nullptr || !fileStatus(held->file.fd, kTimes, &status))
        return FALSE;
    if (creation != nullptr)
        *creation = windowsCreationTime(held->file, status);
    if (lastAccess != nullptr)
        *lastAccess = fileTimeFromStatx(status.stx_atime);
    if (lastWrite != nullptr)
        *lastWrite = fileTimeFromStatx(status.stx_mtime);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    Held* held = heldByHandle(handle);
    if (held == nullptr)
        return FALSE;
    closeOpenFile(held->file);
    return TRUE;
}
