// NTFS volumes: the file's standard information, which both Linux drivers
// hand out as system.ntfs_attrib (4 bytes), and its creation time: the birth
// time under ntfs3, system.ntfs_crtime (8 bytes of FILETIME ticks) under
// ntfs-3g, which shows no birth time through FUSE. Both values are in the
// CPU's byte order: the drivers copy their integers.

#include <cstdint>
#include <linux/magic.h>

#include "../file_time.h"
#include "media_list.h" // media.h, and every medium declared

namespace {

constexpr char kNtfsAttributes[] = "system.ntfs_attrib";
constexpr char kNtfsCreationTime[] = "system.ntfs_crtime";

// ntfs3: the birth time is the record's creation time, to 100 ns.
MediumRecord ntfs3Record(RecordReading& reading, const RecordReader& read)
{
    MediumRecord record;
    readRecordedWord(read, reading, kNtfsAttributes, &record);
    if ((reading.status.stx_mask & STATX_BTIME) != 0) {
        record.hasCreationTime = true;
        record.creationTime = fileTimeFromStatx(reading.status.stx_btime);
    }
    return record;
}

MediumRecord ntfs3gRecord(RecordReading& reading, const RecordReader& read)
{
    MediumRecord record;
    readRecordedWord(read, reading, kNtfsAttributes, &record);
    std::uint64_t ticks = 0;
    if (readExactly(read, reading, kNtfsCreationTime, &ticks, sizeof ticks)) {
        record.hasCreationTime = true;
        record.creationTime = fileTimeFromTicks(ticks);
    }
    return record;
}

} // namespace

const Medium kNtfs3Volume = {{kNtfs3Magic, 0}, ntfs3Record, true, false};
// Any FUSE file system may answer these names for its files, as it answers
// stat: the file's own file system speaks.
const Medium kFuseVolume = {{FUSE_SUPER_MAGIC, 0}, ntfs3gRecord, true, false};
