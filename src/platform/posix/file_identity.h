// Which file a status is of, and whether two statuses are of one file.
#pragma once

#include <cstdint>
#include <sys/stat.h>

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

// The one rule of "the same file, as it was": both statuses are of one file
// (sameFile, and both show a birth time or neither), unchanged in all that a
// report shows of it or derives its word and creation time from, and in what
// tells it from another file put in its place on a pass-through file system
// (which shows two files with one device and inode, and no birth time): its
// change, modification and access times, size, mode and owner. The change
// time alone does not tell: where time stamps are whole seconds or move once
// per clock tick, it stays the same across changes.
bool unchanged(const struct statx& a, const struct statx& b);
