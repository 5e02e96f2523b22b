#include "windows_record.h"

#include <cstdint>

#include "attributes.h"
#include "dos_attrib.h"
#include "file_time.h"

namespace {

// Only the NTFS drivers answer system.ntfs_* names; no user can set them on
// another file system.
constexpr char kNtfsAttributes[] = "system.ntfs_attrib";   // 4 bytes, little-endian
constexpr char kNtfsCreationTime[] = "system.ntfs_crtime"; // 8 bytes, little-endian ticks

// A little-endian value of exactly `size` bytes (at most 8); false for no
// value, one of another size, or one that cannot be read.
bool readLittleEndian(ReadAttribute read, const char* path, const char* name, std::size_t size,
                      std::uint64_t* value)
{
    unsigned char bytes[8];
    if (read(path, name, bytes, size) != static_cast<ssize_t>(size))
        return false;
    *value = 0;
    for (std::size_t i = 0; i < size; ++i)
        *value |= std::uint64_t{bytes[i]} << (8 * i);
    return true;
}

bool readNtfsAttributes(ReadAttribute read, const char* path, DWORD* word)
{
    std::uint64_t value = 0;
    if (!readLittleEndian(read, path, kNtfsAttributes, 4, &value))
        return false;
    *word = static_cast<DWORD>(value);
    return true;
}

// Servers read at most kDosAttribMaxSize bytes: a longer value does not fit
// (ERANGE) and counts as none.
StoredDosInfo readStoredDosInfo(ReadAttribute read, const char* path)
{
    unsigned char value[kDosAttribMaxSize];
    const ssize_t size = read(path, kDosAttribName, value, sizeof value);
    if (size <= 0)
        return {};
    return parseDosAttrib(value, static_cast<std::size_t>(size));
}

} // namespace

DWORD windowsAttributeWord(const char* path, mode_t mode, ReadAttribute read)
{
    DWORD recorded = 0;
    if (readNtfsAttributes(read, path, &recorded))
        return volumeAttributeWord(recorded);
    const StoredDosInfo stored = readStoredDosInfo(read, path);
    if (stored.hasAttributes)
        return storedAttributeWord(stored.attributes, path);
    return attributeWord(mode, path);
}

FILETIME windowsCreationTime(const char* path, const struct statx& status, ReadAttribute read)
{
    // ntfs-3g shows no birth time (FUSE) and hands out the NTFS creation time
    // itself; a file system that shows a birth time (ntfs3, ext4, ...) has no
    // system.ntfs_crtime to ask for.
    const bool hasBirthTime = (status.stx_mask & STATX_BTIME) != 0;
    std::uint64_t ticks = 0;
    if (!hasBirthTime && readLittleEndian(read, path, kNtfsCreationTime, 8, &ticks))
        return fileTimeFromTicks(ticks);
    const StoredDosInfo stored = readStoredDosInfo(read, path);
    if (stored.hasCreationTime) {
        // On ntfs3 the birth time is the volume's own record, which wins.
        DWORD recorded = 0;
        if (!(hasBirthTime && readNtfsAttributes(read, path, &recorded)))
            return fileTimeFromTicks(stored.creationTime);
    }
    return fileTimeFromStatx(creationTimestamp(status));
}
