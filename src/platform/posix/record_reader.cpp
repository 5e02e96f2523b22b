/*
 * Reads a file's records by one of two routes, picked by ownProcLink: the descriptor's /proc link,
 * or the name looked up again through HeldName. RecordReading keeps the outcome of the lookup and
 * of the reopening, failures included, so neither is tried twice in one reading.
 */
#include "record_reader.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

ssize_t readAttribute(RecordReading& reading, const char* name, void* value, std::size_t size)
{
    if (ownProcLink(reading.file.fd))
        return getxattr(FdPath(reading.file.fd).c_str(), name, value, size);
    const HeldName* held = reading.heldName();
    if (held == nullptr) {
        errno = EACCES;
        return -1;
    }
    const ssize_t result = held->attribute(name, value, size);
    // The flag outlasts this call: a caller that sees only -1 here can still learn from
    // nameMoved() that the name led elsewhere.
    if (result < 0 && errno == ESTALE)
        reading.setNameMoved();
    return result;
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
    if (!triedFd_) {
        triedFd_ = true;
        if (ownProcLink(file.fd)) {
            readFd_ = openThroughProc(file, status);
        } else if (const HeldName* held = heldName()) {
            bool moved = false;
            readFd_ = held->openForReading(onlyFilesAndFolders_, &moved);
            if (moved)
                setNameMoved();
        }
    }
    return readFd_;
}

const HeldName* RecordReading::heldName()
{
    if (!triedName_) {
        triedName_ = true;
        foundName_ = name_.find(file, status);
    }
    // Points into this object, so it must not outlive the reading.
    return foundName_ ? &name_ : nullptr;
}

bool readExactly(const RecordReader& read, RecordReading& reading, const char* name, void* value,
                 std::size_t size)
{
    // Compared as signed, so -1 never matches; for a size of 4, a result of 2 fails too.
    return read.attribute(reading, name, value, size) == static_cast<ssize_t>(size);
}
