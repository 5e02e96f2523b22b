// A file the layer holds open, and how what its file system records for
// Windows is read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

// Which file a status is of: its device, its inode and, where the file
// system records one, its birth time. Pass-through file systems (bindfs)
// hand on the inode numbers of several file systems under one device, so
// the birth time tells their files apart where it is shown.
struct FileIdentity {
    std::uint32_t devMajor = 0;
    std::uint32_t devMinor = 0;
    std::uint64_t inode = 0;
    bool hasBirth = false;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
};

FileIdentity identityOf(const struct statx& status);

// True when both are of one file: the same device and inode, and the same
// birth time where both show one.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// True when both are the same instant, to the nanosecond.
bool sameTime(const statx_timestamp& a, const statx_timestamp& b);

// An open file: an O_PATH descriptor of a name, which never reads or writes
// the contents.
struct OpenFile {
    int fd = -1;
    const char* name = nullptr; // the name as the caller gave it
    std::uint32_t fsType = 0;   // statfs f_type of its file system, 0 when unknown
    bool regular = false;       // a regular file, which may be opened again for reading
    FileIdentity identity;      // the file it is, as it was opened
    // Its status as the open read it, then as its records are read for: a
    // descriptor opened again through the name counts as the held file only
    // where it shows the same times, size, mode and owner too (a
    // pass-through file system shows two files with one device and inode,
    // and no birth time).
    mutable struct statx status = {};
    // The same file opened again for reading, the first time a record needs
    // it (-1 before, kNotReadable where it cannot be had); closed with the
    // file (closeOpenFile).
    mutable int readFd = -1;
};

constexpr int kNotReadable = -2;

// Closes the file and the descriptor opened again for reading, if any.
void closeOpenFile(OpenFile& file);

// Closes the descriptor opened again for reading, if any, so that the next
// record that needs one opens it again.
void forgetReadableFd(const OpenFile& file);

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

// The system's reader. Where /proc/self/fd/N is, at each reading, this
// process's own link to the held descriptor (the link lies in the mount of
// /proc, the kernel's proc file system: nothing is mounted over /proc/PID,
// its fd folder or the link), an extended attribute is read through it,
// which needs no descriptor (reading a user.* name needs read permission,
// as it does everywhere), and the file is opened again for reading through
// it and counts only where it is the held file. Elsewhere (a chroot, a
// minimal container, the /proc of another PID namespace, a /proc that is a
// plain folder or has another's folder mounted over this process's) records
// are read through the
// file opened again by name, step by step: its folder held, the last
// component checked without following it to be the held file, then opened
// from that folder without following a link, so that nothing but that
// regular file is ever opened; a last component that is a symbolic link is
// followed one link at a time the same way. A name that leads elsewhere is
// tried a few times, then the record is passed over. A descriptor opened
// again counts only where it is the held file (sameFile).
extern const RecordReader kSystemReader;

// Reads a value of exactly `size` bytes; false for no value, one of another
// size, or one that cannot be read.
bool readExactly(const RecordReader& read, const OpenFile& file, const char* name, void* value,
                 std::size_t size);

// The status of an open file, as statx gives it. Where statx is refused (some
// container sandboxes answer EPERM, and the C library falls back to the older
// calls only on ENOSYS), fstat's: the same type, mode, identity and times, and
// no birth time. False when neither can read it. `sync` AT_STATX_FORCE_SYNC
// asks the file system itself, past what the kernel keeps of it.
bool fileStatus(int fd, unsigned mask, struct statx* status, int sync = 0);

// The same of `path` from the folder `folder`, as statx takes them (flags
// AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH, AT_STATX_FORCE_SYNC).
bool statusAt(int folder, const char* path, int flags, unsigned mask, struct statx* status);
