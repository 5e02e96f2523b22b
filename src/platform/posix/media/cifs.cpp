// Windows shares mounted with the kernel's SMB client: the word the server
// gives its Windows clients, which the client hands out as user.cifs.dosattrib
// (4 bytes, in the CPU's byte order). The creation time is the birth time the
// client shows, the server's. The server keeps its own stored record out of
// the client's sight.

#include "media.h"

namespace {

constexpr char kShareAttributes[] = "user.cifs.dosattrib";

// The server decides: every bit Windows defines as it sends it, NORMAL for an
// empty word, nothing added for a dot name (a Samba server hides those itself).
Recorded shareAttributeWord(const OpenFile& file, mode_t /*mode*/, const RecordReader& read,
                            DWORD* word)
{
    return readRecordedWord(read, file, kShareAttributes, word);
}

} // namespace

const Medium kWindowsShare = {shareAttributeWord, nullptr, false};
