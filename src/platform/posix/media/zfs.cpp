// ZFS pools: the Windows attributes that a NAS's SMB server, Windows through
// OpenZFS, or FreeBSD keep in ZFS's own per-file DOS flags, which OpenZFS 2.2
// and later hand out on Linux through ZFS_IOC_GETDOSFLAGS, asked of the file
// opened for reading. ZFS sets ARCHIVE itself (on creation, write, chmod,
// rename, link and setxattr), as NTFS does, so ARCHIVE alone says nothing
// about a Windows client: then a file server's user.DOSATTRIB decides where
// there is one. The creation time is the birth time, as on ordinary disks.

#include <cstdint>
#include <sys/ioctl.h>

#include "../file_time.h"
#include "media_list.h" // media.h, and every medium declared

namespace {

// Not in any header for user space: ZFS's request.
constexpr unsigned long kGetDosFlags = _IOR(0x83, 1, std::uint64_t); // ZFS_IOC_GETDOSFLAGS

// ZFS's flags for the Windows attributes, and the attributes they are. Its
// other flags (IMMUTABLE, NOUNLINK, APPENDONLY, NODUMP, AV_*) are none.
struct DosFlag {
    std::uint64_t zfs;
    DWORD windows;
};
constexpr DosFlag kDosFlags[] = {
    {0x0000000100000000, FILE_ATTRIBUTE_READONLY},
    {0x0000000200000000, FILE_ATTRIBUTE_HIDDEN},
    {0x0000000400000000, FILE_ATTRIBUTE_SYSTEM},
    {0x0000000800000000, FILE_ATTRIBUTE_ARCHIVE},
    {0x0000200000000000, FILE_ATTRIBUTE_SPARSE_FILE},
    {0x0000080000000000, FILE_ATTRIBUTE_REPARSE_POINT},
    {0x0000100000000000, FILE_ATTRIBUTE_OFFLINE},
};

// The Windows attributes in the file's flags; false where the driver does not
// answer (OpenZFS before 2.2, no read permission, no regular file).
bool dosAttributes(RecordReading& reading, const RecordReader& read, DWORD* word)
{
    std::uint64_t flags = 0;
    if (!read.driverRequest(reading, kGetDosFlags, &flags))
        return false;
    *word = 0;
    for (const DosFlag& flag : kDosFlags) {
        if ((flags & flag.zfs) != 0)
            *word |= flag.windows;
    }
    return true;
}

// Someone set Windows attributes there: the flags hold any but ARCHIVE, which
// ZFS sets itself.
bool setByWindows(DWORD flags)
{
    return (flags & ~FILE_ATTRIBUTE_ARCHIVE) != 0;
}

// Where someone set Windows attributes, the flags decide, as recorded, no
// HIDDEN added for a dot name, and the creation time is the birth time: a
// stored record's does not count. Otherwise they are the word only where no
// file server stored one: ARCHIVE, or NORMAL for none.
MediumRecord zfsRecord(RecordReading& reading, const RecordReader& read)
{
    const struct statx& status = reading.status;
    MediumRecord record;
    DWORD flags = 0;
    if (!S_ISREG(status.stx_mode) || !dosAttributes(reading, read, &flags))
        return record;
    record.word = flags != 0 ? flags : FILE_ATTRIBUTE_NORMAL;
    if (!setByWindows(flags)) {
        record.kind = Recorded::UnlessStored;
        return record;
    }
    record.kind = Recorded::Decides;
    record.hasCreationTime = true;
    record.creationTime = fileTimeFromStatx(creationTimestamp(status));
    return record;
}

} // namespace

const Medium kZfsPool = {{kZfsMagic, 0}, zfsRecord, true, false};
