// CreateFileA, GetFileAttributesA, GetFileTime and CloseHandle on POSIX.
//
// A handle is an O_PATH descriptor. On Windows, a file opened without delete
// sharing keeps its name: no other file can take it while the handle is
// open, so a query by that name answers for the file the handle holds. POSIX
// has no such lock, so the layer remembers the name each handle was opened
// for and answers such a query through the handle.
//
// A report's word, creation time and times are of one file at one moment:
// the status, the records and the status again are read at the first query
// of a handle, and both queries answer from them.

#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>

#include "file_identity.h"
#include "file_status.h"
#include "file_time.h"
#include "open_file.h"
#include "win32.h"
#include "windows_record.h"

namespace {

// What the queries of a handle show: the file's status and what its records
// give, read at one moment.
struct Snapshot {
    bool taken = false;
    struct statx status = {};
    WindowsRecord record;
};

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

// Whether two statuses are of one file, unchanged in all that a report
// shows of it or derives its word and creation time from: its device, inode
// and birth time, its three other times and its mode. The change time alone
// does not tell: where time stamps are whole seconds or move once per clock
// tick, it stays the same across changes.
bool unchanged(const struct statx& a, const struct statx& b)
{
    return sameFile(identityOf(a), identityOf(b)) &&
           (a.stx_mask & STATX_BTIME) == (b.stx_mask & STATX_BTIME) &&
           sameTime(a.stx_ctime, b.stx_ctime) && sameTime(a.stx_mtime, b.stx_mtime) &&
           sameTime(a.stx_atime, b.stx_atime) && a.stx_mode == b.stx_mode;
}

// Another program may change the file, or on a file system that finds its
// files by path (bindfs, say) put another in its place, while the records
// are read: so many readings are tried.
constexpr int kRecordTries = 3;

// The file's status and records at one moment: the status (the open's, or on
// FUSE the file system's own now), the records, and the status again, which
// must show the held file unchanged; else read again, and at the last try
// the word and time derived from the status. False when the status cannot
// be read.
bool takeSnapshot(const OpenFile& file, Snapshot* snapshot)
{
    // FUSE file systems (ntfs-3g, bindfs) answer a status from the kernel's
    // copy for a while, their extended attributes never: their status is
    // asked of the file system itself, so that both are of the same moment.
    const int sync = file.fsType == FUSE_SUPER_MAGIC ? AT_STATX_FORCE_SYNC : 0;
    struct statx before = file.status;
    if (sync != 0 && !fileStatus(file.fd, &before, sync))
        return false;
    for (int tries = kRecordTries; tries > 0; --tries) {
        const WindowsRecord record = windowsRecord(file, before);
        struct statx after = {};
        if (!fileStatus(file.fd, &after, sync))
            return false;
        if (unchanged(before, after) && sameFile(identityOf(after), file.identity)) {
            *snapshot = {true, after, record};
            return true;
        }
        before = after;
    }
    *snapshot = {true, before, derivedRecord(file, before)};
    return true;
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
