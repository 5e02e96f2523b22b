#include "open_file.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_status.h"

namespace {

// The statfs f_type of the open file's file system; false where it cannot
// be told. An interrupted call is asked again.
bool fileSystemType(int fd, std::uint32_t* type)
{
    struct statfs fileSystem = {};
    int result = 0;
    do {
        result = fstatfs(fd, &fileSystem);
    } while (result != 0 && errno == EINTR);
    *type = static_cast<std::uint32_t>(fileSystem.f_type);
    return result == 0;
}

} // namespace

bool openName(const char* name, bool directories, OpenFile* file)
{
    const int fd = openat(AT_FDCWD, name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The file system tells which record decides: one that cannot be told
    // (a FUSE file system whose statfs fails, one that finds the file gone)
    // is no file the report can be made of.
    OpenFile opened;
    opened.fd = fd;
    struct statx status = {};
    if (!fileSystemType(fd, &opened.fsType)) {
        close(fd);
        return false;
    }
    // A FUSE file system (bindfs, ntfs-3g) answers a status from the
    // kernel's copy for a while, which may be of a file that is no longer
    // under the name, or no longer there: it is asked itself.
    const int sync = opened.fsType == FUSE_SUPER_MAGIC ? AT_STATX_FORCE_SYNC : 0;
    if (!fileStatus(fd, &status, sync) || (!directories && S_ISDIR(status.stx_mode))) {
        close(fd);
        return false;
    }
    opened.regular = S_ISREG(status.stx_mode);
    opened.identity = identityOf(status);
    // An overlay's copy-up (the first change of a file of a lower layer)
    // gives the file the birth time of its copy while its device and inode
    // stay: there the birth time does not tell files apart.
    if (opened.fsType == OVERLAYFS_SUPER_MAGIC)
        opened.identity.hasBirth = false;
    opened.status = status;
    *file = opened;
    return true;
}

void closeOpenFile(OpenFile& file)
{
    if (file.fd >= 0)
        close(file.fd);
    // fd is -1 again, so a second call closes nothing.
    file = OpenFile{};
}
