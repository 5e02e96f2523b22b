// How what a file system records for Windows is read through an open file.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "open_file.h"

// One reading of an open file's records, for the status `status` it had
// then: the file is opened again for reading the first time a record needs
// it, and closed when the reading ends.
class RecordReading {
public:
    RecordReading(const OpenFile& file, const struct statx& status) : file(file), status(status) {}
    ~RecordReading();
    RecordReading(const RecordReading&) = delete;
    RecordReading& operator=(const RecordReading&) = delete;

    // The held file opened again for reading (reopen.h), or -1 where it
    // cannot be had; opened once.
    int readableFd();

    const OpenFile& file;
    const struct statx& status;

private:
    bool tried_ = false;
    int readFd_ = -1;
};

// How the records of an open file are read: the system's calls in the tool,
// fakes in tests. Every reading is of the file the handle holds, never of
// whatever the name leads to now.
struct RecordReader {
    // Extended attribute `name` of the file, as getxattr reads it: the
    // value's size, or -1 with errno set (ERANGE when it does not fit).
    ssize_t (*attribute)(RecordReading& reading, const char* name, void* value, std::size_t size);
    // The answer of the file's driver to the ioctl `request`, which fills
    // `value` (FAT_IOCTL_GET_ATTRIBUTES, ZFS_IOC_GETDOSFLAGS), asked through
    // the file opened again for reading; false where it cannot be opened so
    // (not a regular file, no read permission) or the driver does not answer.
    bool (*driverRequest)(RecordReading& reading, unsigned long request, void* value);
};

// The system's reader. Where the file's /proc/self/fd link is this process's
// own (reopen.h), an extended attribute is read through it, which needs no
// descriptor (reading a user.* name needs read permission, as it does
// everywhere); elsewhere through the file opened again for reading. A driver
// is asked through the file opened again for reading.
extern const RecordReader kSystemReader;

// Reads a value of exactly `size` bytes; false for no value, one of another
// size, or one that cannot be read.
bool readExactly(const RecordReader& read, RecordReading& reading, const char* name, void* value,
                 std::size_t size);
