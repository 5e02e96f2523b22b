// How what a file system records for Windows is read through an open file.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "open_file.h"
#include "reopen.h"

// One reading of an open file's records, for the status `status` it had
// then. Where the file's /proc link is not this process's own, the file is
// found again by its name the first time a record needs it; it is opened
// again for reading the first time a driver is asked (through /proc, or by
// name where `onlyFilesAndFolders`: see HeldName), and closed when the
// reading ends.
class RecordReading {
public:
    RecordReading(const OpenFile& file, const struct statx& status,
                  bool onlyFilesAndFolders = false)
        : file(file), status(status), onlyFilesAndFolders_(onlyFilesAndFolders)
    {
    }
    ~RecordReading();
    RecordReading(const RecordReading&) = delete;
    RecordReading& operator=(const RecordReading&) = delete;

    // The held file opened again for reading (reopen.h), or -1 where it
    // cannot be had; opened once.
    int readableFd();

    // The held file found by its name (reopen.h), or null where it cannot
    // be; found once.
    const HeldName* heldName();

    // Whether the name led to another file while a record was read through
    // it: what was read may be another file's, and the reading is to be made
    // again.
    bool nameMoved() const { return nameMoved_; }
    void setNameMoved() { nameMoved_ = true; }

    const OpenFile& file;
    const struct statx& status;

private:
    bool onlyFilesAndFolders_;
    bool triedFd_ = false;
    int readFd_ = -1;
    bool triedName_ = false;
    bool foundName_ = false;
    HeldName name_;
    bool nameMoved_ = false;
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
    // (not a regular file, no read permission, no /proc link of its own on a
    // medium that may hold other files) or the driver does not answer.
    bool (*driverRequest)(RecordReading& reading, unsigned long request, void* value);
};

// The system's reader. Where the file's /proc/self/fd link is this process's
// own (reopen.h), an extended attribute is read through it, which needs no
// descriptor (reading a user.* name needs read permission, as it does
// everywhere); elsewhere through its name, found again step by step, without
// opening the file. A driver is asked through the file opened again for
// reading.
extern const RecordReader kSystemReader;

// Reads a value of exactly `size` bytes; false for no value, one of another
// size, or one that cannot be read.
bool readExactly(const RecordReader& read, RecordReading& reading, const char* name, void* value,
                 std::size_t size);
