#include "snapshot.h"

#include <fcntl.h>
#include <linux/magic.h>

#include "file_identity.h"
#include "file_status.h"

namespace {

// Whether two statuses are of one file, unchanged in all that a report
// shows of it or derives its word and creation time from: its device, inode
// and birth time, its three other times and its mode. The change time alone
// does not tell: where time stamps are whole seconds or move once per clock
// tick, it stays the same across changes.
bool unchanged(const struct statx& a, const struct statx& b)
{
    return sameFile(identityOf(a), identityOf(b)) &&
           (a.stx_mask & STATX_BTIME) == (b.stx_mask & STATX_BTIME) &&
           sameTime(a.stx_ctime, b.stx_ctime) && sameTime(a.stx_mtime, b.stx_mtime) &&
           sameTime(a.stx_atime, b.stx_atime) && a.stx_mode == b.stx_mode;
}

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
