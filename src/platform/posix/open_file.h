// A file the layer holds open.
#pragma once

#include <cstdint>
#include <sys/stat.h>

#include "file_identity.h"

// An open file: an O_PATH descriptor of a name, which never reads or writes
// the contents, and what the open found it to be.
struct OpenFile {
    int fd = -1;
    const char* name = nullptr; // the name as the caller gave it
    std::uint32_t fsType = 0;   // statfs f_type of its file system
    bool regular = false;       // a regular file, which may be opened again for reading
    FileIdentity identity;      // the file it is, as it was opened
    struct statx status = {};   // its status, as the open read it
};

// Closes the file.
void closeOpenFile(OpenFile& file);

// Opens `name` for attribute access: an O_PATH descriptor, links followed.
// Fills `file` but its name; false when the name cannot be opened, or leads
// to a directory and `directories` is false, or its file system cannot be
// told (statfs fails, asked again while interrupted). On FUSE the status is
// the file system's own, past the kernel's copy; on an overlay the identity
// has no birth time (a copy-up changes it).
bool openName(const char* name, bool directories, OpenFile* file);
