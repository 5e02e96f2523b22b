// A file's status and its Windows record, read at one moment.
#pragma once

#include <sys/stat.h>

#include "open_file.h"
#include "windows_record.h"

// What the queries of a handle show: the file's status and what its records
// give, read at one moment.
struct Snapshot {
    bool taken = false;
    struct statx status = {};
    WindowsRecord record;
};

// The file's status and records at one moment: the status (the open's, or on
// FUSE the file system's own now), the records, and the status again, which
// must show the held file unchanged; else read again, a few times, and at
// the last try the word and time derived from the status. False when the
// status cannot be read.
bool takeSnapshot(const OpenFile& file, Snapshot* snapshot);
