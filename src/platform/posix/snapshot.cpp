#include "snapshot.h"

#include <fcntl.h>
#include <linux/magic.h>

#include "file_identity.h"
#include "file_status.h"

namespace {

// Another program may change the file, or on a file system that finds its
// files by path (bindfs, say) put another in its place, while the records
// are read: so many readings are tried.
constexpr int kRecordTries = 3;

} // namespace

bool takeSnapshot(const OpenFile& file, Snapshot* snapshot)
{
    // FUSE file systems (ntfs-3g, bindfs) answer a status from the kernel's
    // copy for a while, their extended attributes never: their status is
    // asked of the file system itself, so that both are of the same moment.
    const int sync = file.fsType == FUSE_SUPER_MAGIC ? AT_STATX_FORCE_SYNC : 0;
    struct statx before = file.status;
    if (sync != 0 && !fileStatus(file.fd, &before, sync))
        return false;
    for (int tries = kRecordTries; tries > 0; --tries) {
        const WindowsRecord record = windowsRecord(file, before);
        struct statx after = {};
        if (!fileStatus(file.fd, &after, sync))
            return false;
        if (!record.nameMoved && unchanged(before, after) &&
            sameFile(identityOf(after), file.identity)) {
            *snapshot = {true, after, record};
            return true;
        }
        before = after;
    }
    *snapshot = {true, before, derivedRecord(file, before)};
    return true;
}
