// NTFS volumes: the file's standard information, which both Linux drivers
// hand out as system.ntfs_attrib (4 bytes), and its creation time: the birth
// time under ntfs3, system.ntfs_crtime (8 bytes of FILETIME ticks) under
// ntfs-3g, which shows no birth time through FUSE. Both values are in the
// CPU's byte order: the drivers copy their integers.

#include <cstdint>

#include "../file_time.h"
#include "media.h"

namespace {

constexpr char kNtfsAttributes[] = "system.ntfs_attrib";
constexpr char kNtfsCreationTime[] = "system.ntfs_crtime";

Recorded ntfsAttributeWord(const OpenFile& file, mode_t /*mode*/, const RecordReader& read,
                           DWORD* word)
{
    return readRecordedWord(read, file, kNtfsAttributes, word);
}

// ntfs3: the birth time is the record's creation time, to 100 ns.
bool birthTime(const OpenFile& /*file*/, const struct statx& status, const RecordReader& /*read*/,
               FILETIME* time)
{
    if ((status.stx_mask & STATX_BTIME) == 0)
        return false;
    *time = fileTimeFromStatx(status.stx_btime);
    return true;
}

bool ntfs3gCreationTime(const OpenFile& file, const struct statx& /*status*/,
                        const RecordReader& read, FILETIME* time)
{
    std::uint64_t ticks = 0;
    if (!readExactly(read, file, kNtfsCreationTime, &ticks, sizeof ticks))
        return false;
    *time = fileTimeFromTicks(ticks);
    return true;
}

} // namespace

const Medium kNtfs3Volume = {ntfsAttributeWord, birthTime, true};
// Any FUSE file system may answer these names for its files, as it answers
// stat: the file's own file system speaks.
const Medium kNtfs3gVolume = {ntfsAttributeWord, ntfs3gCreationTime, true};
