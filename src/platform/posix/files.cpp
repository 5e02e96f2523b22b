// CreateFileA, GetFileAttributesA, GetFileTime and CloseHandle on POSIX.
//
// A handle is an O_PATH descriptor. On Windows, a file opened without delete
// sharing keeps its name: no other file can take it while the handle is
// open, so a query by that name answers for the file the handle holds. POSIX
// has no such lock, so the layer remembers the name each handle was opened
// for and answers such a query through the handle.
//
// A report's word, creation time and times are of one file at one moment:
// both queries of a handle answer from its snapshot (snapshot.h), taken at
// the first.

#include <climits>
#include <cstdint>
#include <cstring>

#include "file_time.h"
#include "kernel32.h"
#include "open_file.h"
#include "snapshot.h"

namespace {

// The handles open now. A name the system can open is shorter than PATH_MAX.
struct Held {
    OpenFile file;
    Snapshot snapshot;
    char name[PATH_MAX]{};
    std::uint64_t opened = 0; // the handle's place in the order of opening
};
constexpr int kMaxHeld = 8;
Held gHeld[kMaxHeld];
std::uint64_t gOpened = 0; // handles opened so far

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

// The most recently opened of the handles open for `name`, if one is open.
Held* newestByName(const char* name)
{
    Held* found = nullptr;
    for (Held& held : gHeld) {
        if (held.file.name != nullptr && std::strcmp(held.file.name, name) == 0 &&
            (found == nullptr || held.opened > found->opened))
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

// The handle's snapshot, taken at its first query.
const Snapshot* snapshotOf(Held& held)
{
    if (!held.snapshot.taken && !takeSnapshot(held.file, &held.snapshot))
        return nullptr;
    return &held.snapshot;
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
    slot->opened = ++gOpened;
    return handleFromFd(file.fd);
}

DWORD GetFileAttributesA(LPCSTR name)
{
    if (name == nullptr)
        return INVALID_FILE_ATTRIBUTES;
    if (Held* held = newestByName(name)) {
        const Snapshot* snapshot = snapshotOf(*held);
        return snapshot != nullptr ? snapshot->record.word : INVALID_FILE_ATTRIBUTES;
    }
    // No handle holds the name: the file it leads to now, a directory too.
    OpenFile file;
    if (!openName(name, true, &file))
        return INVALID_FILE_ATTRIBUTES;
    file.name = name;
    Snapshot snapshot;
    const bool taken = takeSnapshot(file, &snapshot);
    closeOpenFile(file);
    return taken ? snapshot.record.word : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    Held* held = heldByHandle(handle);
    const Snapshot* snapshot = held != nullptr ? snapshotOf(*held) : nullptr;
    if (snapshot == nullptr)
        return FALSE;
    if (creation != nullptr)
        *creation = snapshot->record.creationTime;
    if (lastAccess != nullptr)
        *lastAccess = fileTimeFromStatx(snapshot->status.stx_atime);
    if (lastWrite != nullptr)
        *lastWrite = fileTimeFromStatx(snapshot->status.stx_mtime);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    Held* held = heldByHandle(handle);
    if (held == nullptr)
        return FALSE;
    closeOpenFile(held->file);
    held->snapshot = {};
    return TRUE;
}
