/*
 * Boils a statx result down to the fields that identify a file, so that unchanged can build on
 * sameFile and add its stricter field-by-field comparison.
 */
#include "file_identity.h"

FileIdentity identityOf(const struct statx& status)
{
    FileIdentity identity;
    identity.devMajor = status.stx_dev_major;
    identity.devMinor = status.stx_dev_minor;
    identity.inode = status.stx_ino;
    // Without this mask bit stx_btime holds no real time, so the birth fields keep their zeros.
    identity.hasBirth = (status.stx_mask & STATX_BTIME) != 0;
    if (identity.hasBirth) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    if (a.inode != b.inode || a.devMajor != b.devMajor || a.devMinor != b.devMinor)
        return false;
    // A missing birth time matches any, so this is not transitive: births 5 and 6 each match a
    // status without one, but not each other.
    return !a.hasBirth || !b.hasBirth ||
           (a.birthSeconds == b.birthSeconds && a.birthNanoseconds == b.birthNanoseconds);
}

bool sameTime(const statx_timestamp& a, const statx_timestamp& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged(const struct statx& a, const struct statx& b)
{
    return sameFile(identityOf(a), identityOf(b)) &&
           (a.stx_mask & STATX_BTIME) == (b.stx_mask & STATX_BTIME) &&
           sameTime(a.stx_ctime, b.stx_ctime) && sameTime(a.stx_mtime, b.stx_mtime) &&
           sameTime(a.stx_atime, b.stx_atime) && a.stx_size == b.stx_size &&
           a.stx_mode == b.stx_mode && a.stx_uid == b.stx_uid && a.stx_gid == b.stx_gid;
}
