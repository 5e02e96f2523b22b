/*
 * Turns a name into a held descriptor plus the facts read through it, and releases that descriptor
 * again.
 */
#include "open_file.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_status.h"

bool openName(const char* name, bool directories, OpenFile* file)
{
    const int fd = openat(AT_FDCWD, name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statx status = {};
    if (!fileStatus(fd, &status) || (!directories && S_ISDIR(status.stx_mode))) {
        close(fd);
        return false;
    }
    struct statfs fileSystem = {};
    file->fd = fd;
    file->regular = S_ISREG(status.stx_mode);
    // A failed fstatfs gives 0 and does not fail the open.
    file->fsType =
        fstatfs(fd, &fileSystem) == 0 ? static_cast<std::uint32_t>(fileSystem.f_type) : 0;
    file->identity = identityOf(status);
    file->status = status;
    return true;
}

void closeOpenFile(OpenFile& file)
{
    if (file.fd >= 0)
        close(file.fd);
    // fd is -1 again, so a second call closes nothing.
    file = OpenFile{};
}
