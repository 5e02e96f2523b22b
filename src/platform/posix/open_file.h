// A file the layer holds open, and how what its file system records for
// Windows is read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

// An open file: an O_PATH descriptor of a name, which never reads or writes
// the contents.
struct OpenFile {
    int fd = -1;
    const char* name = nullptr; // the name as the caller gave it
    std::uint32_t fsType = 0;   // statfs f_type of its file system, 0 when unknown
    // Which file it is, to tell whether the name still leads to it.
    std::uint32_t devMajor = 0;
    std::uint32_t devMinor = 0;
    std::uint64_t inode = 0;
};

// How the records of an open file are read: the system's calls in the tool,
// fakes in tests. Every reading is through the open file, never through
// whatever the name leads to now.
struct RecordReader {
    // Extended attribute `name` of the file, as getxattr reads it: the
    // value's size, or -1 with errno set (ERANGE when it does not fit).
    ssize_t (*attribute)(const OpenFile& file, const char* name, void* value, std::size_t size);
    // The FAT directory entry's attribute byte (FAT_IOCTL_GET_ATTRIBUTES),
    // through the file opened again for reading; false where the file cannot
    // be opened so (no read permission) or the driver does not answer.
    bool (*fatAttributes)(const OpenFile& file, std::uint32_t* byte);
};

// The system's reader. It goes through /proc/self/fd, and where /proc is not
// there (a chroot, a minimal container) through the name, used only while it
// still leads to the file the handle holds.
extern const RecordReader kSystemReader;

// Reads a value of exactly `size` bytes; false for no value, one of another
// size, or one that cannot be read.
bool readExactly(const RecordReader& read, const OpenFile& file, const char* name, void* value,
                 std::size_t size);

// The status of an open file, as statx gives it. Where statx is refused (some
// container sandboxes answer EPERM, and the C library falls back to the older
// calls only on ENOSYS), fstat's: the same type, mode, identity and times, and
// no birth time. False when neither can read it.
bool fileStatus(int fd, unsigned mask, struct statx* status);
