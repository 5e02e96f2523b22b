// The held file reached again, for the calls that an O_PATH descriptor cannot
// serve: getxattr refuses one, ioctl needs a file opened for reading.
#pragma once

#include <climits>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "open_file.h"

// /proc/self/fd/N, the path of the descriptor N, for the calls that take a
// path.
class FdPath {
public:
    explicit FdPath(int fd);
    const char* c_str() const { return path_; }

private:
    char path_[sizeof "/proc/self/fd/" + 16]{};
};

// Whether FdPath(fd) is, now, this process's own link to the descriptor: the
// link lies in the mount of /proc, the kernel's proc file system, and nothing
// is mounted over /proc/PID, its fd folder or the link. Not in a chroot or a
// minimal container, nor in the /proc of another PID namespace, nor where
// /proc is a plain folder or has another's folder mounted over this
// process's, nor where statx hands on no mount numbers (refused, or under
// qemu-user). Asked before every use of the link, with no descriptor.
bool ownProcLink(int fd);

// The held file, a regular file, opened again for reading (never read, so the
// access time stays; non-blocking, without a controlling terminal) through
// its own /proc link, where that is this process's own and the descriptor it
// gives is still the file whose status is `status` (isTheFile); else -1.
int openThroughProc(const OpenFile& file, const struct statx& status);

// The held file found again by its name, where its /proc link cannot be
// used, step by step, so that nothing but that regular file is ever read or
// opened, whatever the name or a folder on its way leads to meanwhile: the
// folder of the last component is held, and the component is looked at
// without following it and must be the held file (isTheFile); a component
// that is a symbolic link is read and followed, from the folder that holds
// it, as the kernel follows links (40 at most). A name that leads elsewhere
// is tried a few times.
class HeldName {
public:
    HeldName() = default;
    ~HeldName();
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

    // Finds the held regular file `file`, whose status is `status`, by its
    // name; false where it is no regular file, or the name leads elsewhere
    // at every try.
    bool find(const OpenFile& file, const struct statx& status);

    // The extended attribute `name` of the component, as getxattr reads it,
    // without opening the file: lgetxattr, made from its folder (the working
    // folder for that call, then the one before again). -1 with errno ESTALE
    // where the component is no longer the held file after the reading, whose
    // value may then be another file's.
    ssize_t attribute(const char* name, void* value, std::size_t size) const;

    // The component opened for reading from its folder, without following a
    // link, where that folder lies on the held file's own file system and
    // `onlyFilesAndFolders` says that file system holds nothing else (FAT):
    // only there can no FIFO, device or socket be renamed onto the name
    // between the look and the open, whose open would act (a FIFO's waiting
    // writer let through, a device's driver run). -1 elsewhere, or where the
    // descriptor is not the held file; `moved` is then set where it was
    // another.
    int openForReading(bool onlyFilesAndFolders, bool* moved) const;

private:
    int folder_ = -1;
    char base_[NAME_MAX + 1]{};
    const OpenFile* file_ = nullptr;
    const struct statx* status_ = nullptr;
};

// Whether `now`, a status of a regular file, is of the held file as it was
// when its status was `held`: the file the open held (its identity), and
// unchanged since (file_identity.h), the rule the reading of one moment
// (snapshot.h) holds to as well.
bool isTheFile(const struct statx& now, const OpenFile& file, const struct statx& held);
