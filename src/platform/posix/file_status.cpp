#include "file_status.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace {

statx_timestamp timestamp(const timespec& time)
{
    return statx_timestamp{time.tv_sec, static_cast<std::uint32_t>(time.tv_nsec), 0};
}

// Whether statx itself is refused here: some container sandboxes answer it
// EPERM, kernels before 4.11 ENOSYS. Asked once, of "/", where a statx of a
// file first fails so: an error of that file's (a FUSE file system's own
// EPERM, say) is its answer, not a refusal.
enum class Refused : std::uint8_t { Unknown, Yes, No };
Refused gStatxRefused = Refused::Unknown;

bool statxRefused()
{
    if (gStatxRefused == Refused::Unknown) {
        struct statx root = {};
        const bool refused =
            statx(AT_FDCWD, "/", 0, STATX_TYPE, &root) != 0 && (errno == EPERM || errno == ENOSYS);
        gStatxRefused = refused ? Refused::Yes : Refused::No;
    }
    return gStatxRefused == Refused::Yes;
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
    if ((errno != EPERM && errno != ENOSYS) || !statxRefused())
        return false;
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
