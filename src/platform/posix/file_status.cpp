#include "file_status.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace {

statx_timestamp timestamp(const timespec& time)
{
    return statx_timestamp{time.tv_sec, static_cast<std::uint32_t>(time.tv_nsec), 0};
}

} // namespace

bool fileStatus(int fd, struct statx* status, int sync)
{
    return statusAt(fd, "", AT_EMPTY_PATH | sync, status);
}

bool statusAt(int folder, const char* path, int flags, struct statx* status)
{
    if (statx(folder, path, flags, kStatusMask, status) == 0)
        return true;
    // fstatat, which takes the same flags; of a descriptor itself it is what
    // fstat is on Linux, whose nanoseconds qemu-user 10 drops on some
    // targets (s390x).
    struct stat old = {};
    if (fstatat(folder, path, &old, flags & ~AT_STATX_SYNC_TYPE) != 0)
        return false;
    *status = {};
    status->stx_mask = STATX_BASIC_STATS & ~STATX_BLOCKS;
    status->stx_mode = static_cast<std::uint16_t>(old.st_mode);
    status->stx_nlink = static_cast<std::uint32_t>(old.st_nlink);
    status->stx_uid = old.st_uid;
    status->stx_gid = old.st_gid;
    status->stx_ino = old.st_ino;
    status->stx_size = static_cast<std::uint64_t>(old.st_size);
    status->stx_dev_major = major(old.st_dev);
    status->stx_dev_minor = minor(old.st_dev);
    status->stx_atime = timestamp(old.st_atim);
    status->stx_mtime = timestamp(old.st_mtim);
    status->stx_ctime = timestamp(old.st_ctim);
    return true;
}
