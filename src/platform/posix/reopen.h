// The held file opened again, for the calls that an O_PATH descriptor cannot
// serve: getxattr and open refuse one, ioctl needs a file opened for reading.
#pragma once

#include <sys/stat.h>

#include "open_file.h"

// /proc/self/fd/N, the path of the descriptor N, for the calls that take a
// path.
class FdPath {
public:
    explicit FdPath(int fd);
    const char* c_str() const { return path_; }

private:
    char path_[sizeof "/proc/self/fd/" + 16]{};
};

// Whether FdPath(fd) is, now, this process's own link to the descriptor: the
// link lies in the mount of /proc, the kernel's proc file system, and nothing
// is mounted over /proc/PID, its fd folder or the link. Not in a chroot or a
// minimal container, nor in the /proc of another PID namespace, nor where
// /proc is a plain folder or has another's folder mounted over this
// process's. Asked before every use of the link, with no descriptor.
bool ownProcLink(int fd);

// The held file, a regular file, opened again for reading (never read, so the
// access time stays; non-blocking, without a controlling terminal), where it
// is still the file whose status is `status`: the same file, with the same
// times, size, mode and owner (a pass-through file system shows two files
// with one device and inode, and no birth time). Through its own /proc link
// where there is one; elsewhere through its name, step by step: its folder
// held, the last component checked without following it to be the held
// file, then opened from that folder without following a link, so that
// nothing but that regular file is ever opened; a last component that is a
// symbolic link is followed one link at a time the same way. A name that
// leads elsewhere is tried a few times. -1 where the file is no regular file
// or cannot be opened so.
int openForReading(const OpenFile& file, const struct statx& status);
