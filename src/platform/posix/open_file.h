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
    bool regular = false;       // a regular file, which may be opened again for reading
    // Which file it is, to tell whether a descriptor is of the same file.
    std::uint32_t devMajor = 0;
    std::uint32_t devMinor = 0;
    std::uint64_t inode = 0;
    // The same file opened again for reading, the first time a record needs
    // it (-1 before, kNotReadable where it cannot be had); closed with the
    // file (closeOpenFile).
    mutable int readFd = -1;
};

constexpr int kNotReadable = -2;

// Closes the file and the descriptor opened again for reading, if any.
void closeOpenFile(OpenFile& file);

// How the records of an open file are read: the system's calls in the tool,
// fakes in tests. Every reading is of the file the handle holds, never of
// whatever the name leads to now.
struct RecordReader {
    // Extended attribute `name` of the file, as getxattr reads it: the
    // value's size, or -1 with errno set (ERANGE when it does not fit).
    ssize_t (*attribute)(const OpenFile& file, const char* name, void* value, std::size_t size);
    // The answer of the file's driver to the ioctl `request`, which fills
    // `value` (FAT_IOCTL_GET_ATTRIBUTES, ZFS_IOC_GETDOSFLAGS), asked through
    // the file opened again for reading; false where it cannot be opened so
    // (not a regular file, no read permission) or the driver does not answer.
    bool (*driverRequest)(const OpenFile& file, unsigned long request, void* value);
};

// The system's reader. Where /proc is the kernel's, an extended attribute is
// read through /proc/self/fd, which needs no read permission; elsewhere (a
// chroot, a minimal container, a /proc that is a plain folder) through the
// file opened again for reading. A file is opened again for reading through
// /proc/self/fd, or where that is not the kernel's through the name, and used
// only once its device and inode show it is the file the handle holds; a name
// that leads elsewhere is tried a few times, then the record is passed over.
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
