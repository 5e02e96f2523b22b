// The file systems whose Linux drivers hand out what Windows records for a
// file: each medium, its file systems and its reading are in the file named
// for it, which defines it as "const Medium kName = {...};" after including
// media_list.h: the build lists every medium so defined there
// (cmake/media.cmake). How far each record counts is decided in
// windows_record.cpp.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "../attributes.h"
#include "../kernel32.h"
#include "../record_reader.h"

// How far the word a medium records for a file decides.
enum class Recorded : std::uint8_t {
    None,         // it has none to give for this file, or it cannot be read
    UnlessStored, // a file server's stored record (user.DOSATTRIB) decides over it
    Decides,      // it is the word
};

// What a medium records for one file: its attribute word, and how far that
// decides, and its creation time, where it records one.
struct MediumRecord {
    Recorded kind = Recorded::None;
    DWORD word = 0;
    bool hasCreationTime = false; // else the stored record's, or the birth time, counts
    FILETIME creationTime{};      // outside the FILETIME range: with its top bit set
};

struct Medium {
    // The statfs f_type numbers of its file systems (0 for none).
    std::uint32_t fsTypes[2];
    // What the medium records for the file of the reading, as Windows shows
    // it, read once.
    MediumRecord (*record)(RecordReading& reading, const RecordReader& read);
    // Whether a file server for Windows clients can have stored its record
    // (user.DOSATTRIB) there.
    bool mayHoldStoredRecord;
    // Whether its file systems hold nothing but regular files and folders
    // (no FIFO, device, socket or link), so that where there is no /proc a
    // file's name may be opened for reading (reopen.h).
    bool onlyFilesAndFolders;
};

// The statfs f_type numbers that <linux/magic.h> does not name: ntfs3's
// ("ntfs") and ZFS's.
constexpr std::uint32_t kNtfs3Magic = 0x7366746e;
constexpr std::uint32_t kZfsMagic = 0x2fc12fc1;

// A word a driver hands out as 4 bytes in the CPU's byte order (both NTFS
// drivers, the SMB client), as Windows shows it (volumeAttributeWord), which
// decides; none where it has none of that size.
inline void readRecordedWord(const RecordReader& read, RecordReading& reading, const char* name,
                             MediumRecord* record)
{
    std::uint32_t recorded = 0;
    if (!readExactly(read, reading, name, &recorded, sizeof recorded))
        return;
    record->kind = Recorded::Decides;
    record->word = volumeAttributeWord(recorded);
}
