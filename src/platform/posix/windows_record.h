// What Windows shows for a file, from the first of these sources that has it:
//   1. the record of the medium the file is on, as its driver hands it out:
//      a FAT or exFAT entry, an NTFS volume (ntfs3, ntfs-3g), a Windows share
//      (the cifs client), ZFS's DOS flags where they hold more than ARCHIVE;
//      see media/;
//   2. what a file server stored for its Windows clients in user.DOSATTRIB
//      (dos_attrib.h), where the medium can hold it;
//   3. the word of a medium whose record counts only where none is stored
//      (ZFS's ARCHIVE, or NORMAL for no flag), else what the file's type,
//      mode, name and times give (attributes.h, file_time.h).
// The medium is told by the file system of the open file (its statfs f_type),
// and every record is read through the open file. A source with no value, a
// value of the wrong size, or one that cannot be read leaves the decision to
// the next: reading these never fails a report.
#pragma once

#include <cstdint>
#include <sys/stat.h>

#include "kernel32.h"
#include "open_file.h"
#include "record_reader.h"

struct Medium;

// The medium of a file system, by its statfs f_type; null for one that keeps
// no Windows record of its own (ext4, xfs, btrfs, tmpfs and the rest).
const Medium* mediumOf(std::uint32_t fsType);

// What Windows shows for a file: its attribute word and creation time.
struct WindowsRecord {
    DWORD word = 0;
    FILETIME creationTime{}; // outside the FILETIME range: with its top bit set
    // The file's name, through which its records were read (no /proc link of
    // its own), led to another file meanwhile: what was read may be that
    // file's, and the reading is to be made again.
    bool nameMoved = false;
};

// The word and creation time of the open file, whose status is `status`,
// each record read once. The dot-name rule of the derived and stored words
// looks at the name as the caller gave it.
WindowsRecord windowsRecord(const OpenFile& file, const struct statx& status,
                            const RecordReader& read = kSystemReader);

// The word and creation time from the file's type, mode, name and times
// alone, as where nothing is recorded.
WindowsRecord derivedRecord(const OpenFile& file, const struct statx& status);
