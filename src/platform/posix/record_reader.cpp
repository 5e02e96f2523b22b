/*
 * Extended attributes go through this process's own /proc link where there is one, else through
 * the one descriptor that driver requests also use.
 */
#include "record_reader.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "reopen.h"

namespace {

ssize_t readAttribute(RecordReading& reading, const char* name, void* value, std::size_t size)
{
    if (ownProcLink(reading.file.fd))
        return getxattr(FdPath(reading.file.fd).c_str(), name, value, size);
    const int fd = reading.readableFd();
    if (fd < 0) {
        // readableFd reports only -1, so errno is set here.
        errno = EACCES;
        return -1;
    }
    return fgetxattr(fd, name, value, size);
}

bool askDriver(RecordReading& reading, unsigned long request, void* value)
{
    const int fd = reading.readableFd();
    return fd >= 0 && ioctl(fd, request, value) == 0;
}

} // namespace

const RecordReader kSystemReader = {readAttribute, askDriver};

RecordReading::~RecordReading()
{
    if (readFd_ >= 0)
        close(readFd_);
}

int RecordReading::readableFd()
{
    if (!tried_) {
        // Marked before the outcome is known: a failed open is not repeated.
        tried_ = true;
        readFd_ = openForReading(file, status);
    }
    return readFd_;
}

bool readExactly(const RecordReader& read, RecordReading& reading, const char* name, void* value,
                 std::size_t size)
{
    // An error's -1 matches no size, and 2 bytes for a 4-byte word fail too.
    return read.attribute(reading, name, value, size) == static_cast<ssize_t>(size);
}
