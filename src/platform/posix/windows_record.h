// What Windows shows for a file, from the first of these sources that has it:
//   1. the NTFS volume's own record, which both Linux NTFS drivers hand out:
//      system.ntfs_attrib, and system.ntfs_crtime (ntfs-3g) or the birth time (ntfs3);
//   2. what Windows clients of a file share stored in user.DOSATTRIB;
//   3. what the file's type, mode, name and times give (attributes.h, file_time.h).
// A source with no value, a value of the wrong size, or one that cannot be read
// leaves the decision to the next: reading these never fails a report.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include "win32.h"

// Reads an extended attribute by path, links followed, as getxattr does:
// the value's size, or -1 with errno set (ERANGE when it does not fit).
using ReadAttribute = ssize_t (*)(const char* path, const char* name, void* value,
                                  std::size_t size);

// The attribute word of the file at `path`, the name as the caller gave it,
// whose st_mode is `mode`.
DWORD windowsAttributeWord(const char* path, mode_t mode, ReadAttribute read = getxattr);

// The creation time of the file at `path`, whose status is `status`. A
// recorded time outside the FILETIME range comes back with its top bit set.
FILETIME windowsCreationTime(const char* path, const struct statx& status,
                             ReadAttribute read = getxattr);
