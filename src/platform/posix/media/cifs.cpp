// Windows shares mounted with the kernel's SMB client: the word the server
// gives its Windows clients, which the client hands out as user.cifs.dosattrib
// (4 bytes, in the CPU's byte order). The creation time is the birth time the
// client shows, the server's. The server keeps its own stored record out of
// the client's sight.

#include <cstdint>

#include "../attributes.h"
#include "media.h"

namespace {

constexpr char kShareAttributes[] = "user.cifs.dosattrib";

// The server decides: every bit Windows defines as it sends it, NORMAL for an
// empty word, nothing added for a dot name (a Samba server hides those itself).
bool shareAttributeWord(const OpenFile& file, mode_t /*mode*/, const RecordReader& read,
                        DWORD* word)
{
    std::uint32_t sent = 0;
    if (!readExactly(read, file, kShareAttributes, &sent, sizeof sent))
        return false;
    *word = volumeAttributeWord(sent);
    return true;
}

} // namespace

const Medium kWindowsShare = {"cifs", shareAttributeWord, nullptr, false};
