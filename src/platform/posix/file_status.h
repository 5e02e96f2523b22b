// A file's status, as statx gives it, with the older calls where statx is
// refused.
#pragma once

#include <sys/stat.h>

// What the layer reads of a file's status: its type, mode, owner, identity,
// size and times.
constexpr unsigned kStatusMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
                                 STATX_SIZE | STATX_BTIME | STATX_ATIME | STATX_MTIME | STATX_CTIME;

// The status of an open file, as statx gives it. Where statx itself is
// refused (some container sandboxes answer EPERM, and the C library falls
// back to the older calls only on ENOSYS), fstat's: the same type, mode,
// identity and times, and no birth time. False when the file's status cannot
// be read: where statx answers for the file (a FUSE file system that finds
// it gone, say), its answer stands. `sync` AT_STATX_FORCE_SYNC
// asks the file system itself, past what the kernel keeps of it.
bool fileStatus(int fd, struct statx* status, int sync = 0);

// The same of `path` from the folder `folder`, as statx takes them (flags
// AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH, AT_STATX_FORCE_SYNC).
bool statusAt(int folder, const char* path, int flags, struct statx* status);
