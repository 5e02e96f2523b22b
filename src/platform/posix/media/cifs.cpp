// Windows shares mounted with the kernel's SMB client: the word the server
// gives its Windows clients, which the client hands out as user.cifs.dosattrib
// (4 bytes, in the CPU's byte order). The creation time is the birth time the
// client shows, the server's. The server keeps its own stored record out of
// the client's sight.

#include <linux/magic.h>

#include "media_list.h" // media.h, and every medium declared

namespace {

constexpr char kShareAttributes[] = "user.cifs.dosattrib";

// The server decides: every bit Windows defines as it sends it, NORMAL for an
// empty word, nothing added for a dot name (a Samba server hides those itself).
MediumRecord shareRecord(RecordReading& reading, const RecordReader& read)
{
    MediumRecord record;
    readRecordedWord(read, reading, kShareAttributes, &record);
    return record;
}

} // namespace

// SMB1, and SMB2 and SMB3.
const Medium kWindowsShare = {{CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC}, shareRecord, false, false};
