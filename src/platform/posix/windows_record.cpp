#include "windows_record.h"

#include "attributes.h"
#include "dos_attrib.h"
#include "file_time.h"
#include "media_list.h" // kMedia: the media that keep a Windows record (media/)

namespace {

// What a file server stored for its Windows clients, where the medium can
// hold it. Servers read at most kDosAttribMaxSize bytes: a longer value does
// not fit (ERANGE) and counts as none.
StoredDosInfo readStoredRecord(const Medium* medium, RecordReading& reading,
                               const RecordReader& read)
{
    if (medium != nullptr && !medium->mayHoldStoredRecord)
        return {};
    unsigned char value[kDosAttribMaxSize];
    const ssize_t size = read.attribute(reading, kDosAttribName, value, sizeof value);
    if (size <= 0)
        return {};
    return parseDosAttrib(value, static_cast<std::size_t>(size));
}

} // namespace

const Medium* mediumOf(std::uint32_t fsType)
{
    for (const Medium* medium : kMedia) {
        for (const std::uint32_t type : medium->fsTypes) {
            if (type != 0 && type == fsType)
                return medium;
        }
    }
    return nullptr;
}

WindowsRecord windowsRecord(const OpenFile& file, const struct statx& status,
                            const RecordReader& read)
{
    const Medium* medium = mediumOf(file.fsType);
    RecordReading reading(file, status, medium != nullptr && medium->onlyFilesAndFolders);
    const MediumRecord recorded =
        medium != nullptr ? medium->record(reading, read) : MediumRecord{};
    // A file server's record, read once, where the medium's leaves anything open.
    StoredDosInfo stored;
    if (recorded.kind != Recorded::Decides || !recorded.hasCreationTime)
        stored = readStoredRecord(medium, reading, read);

    // The medium's word where it decides, else a stored one, else the
    // medium's where it counts unless one is stored, else the derived one.
    WindowsRecord record = derivedRecord(file, status);
    if (stored.hasAttributes && recorded.kind != Recorded::Decides)
        record.word = storedAttributeWord(stored.attributes, file.name);
    else if (recorded.kind != Recorded::None)
        record.word = recorded.word;
    if (recorded.hasCreationTime)
        record.creationTime = recorded.creationTime;
    else if (stored.hasCreationTime)
        record.creationTime = fileTimeFromTicks(stored.creationTime);
    record.nameMoved = reading.nameMoved();
    return record;
}

WindowsRecord derivedRecord(const OpenFile& file, const struct statx& status)
{
    return {attributeWord(status.stx_mode, file.name),
            fileTimeFromStatx(creationTimestamp(status))};
}
