// FAT and exFAT volumes: the directory entry's attribute byte, which the
// driver hands out through FAT_IOCTL_GET_ATTRIBUTES (exfat from Linux 6.8).
// The creation time is the birth time the driver shows.

#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>

#include "media_list.h" // media.h, and every medium declared

namespace {

// The bits a FAT directory entry keeps for a file.
constexpr DWORD kFatBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE;

// The record as Windows shows it: its bits as recorded, NORMAL when none, and
// no HIDDEN for a dot name (Windows hides what the entry says). Only a
// regular file is opened for the ioctl; where the driver does not answer it
// (exfat before 6.8) or the file may not be opened for reading (vfat's
// fmask), the word is derived as on any disk.
MediumRecord fatRecord(RecordReading& reading, const RecordReader& read)
{
    MediumRecord record;
    std::uint32_t byte = 0;
    if (!S_ISREG(reading.status.stx_mode) ||
        !read.driverRequest(reading, FAT_IOCTL_GET_ATTRIBUTES, &byte))
        return record;
    const DWORD recorded = byte & kFatBits;
    record.kind = Recorded::Decides;
    record.word = recorded != 0 ? recorded : FILE_ATTRIBUTE_NORMAL;
    return record;
}

} // namespace

const Medium kFatVolume = {{MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC}, fatRecord, false, true};
