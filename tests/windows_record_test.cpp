// Which record decides the attribute word and the creation time, medium by
// medium, where the end-to-end tables cannot reach: values of the wrong size
// (the drivers only hand out the right one), values that cannot be read, a
// driver that does not answer. What is asked counts only where the asking is
// itself what the user meets: a share's every question is a round trip to the
// server, and a driver is asked through the file opened again for reading,
// which only FAT and ZFS are, and only for a regular file.
// Values the drivers copy from their integers are made the same way here, in
// the CPU's byte order; user.DOSATTRIB is little-endian everywhere. So the
// table holds on a big-endian machine as on any other.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "file_identity.h"
#include "file_status.h"
#include "harness.h"
#include "media_list.h"
#include "open_file.h"
#include "reopen.h"
#include "windows_record.h"

namespace {

// The records of the one file the fake file system holds; an `error` stands
// for a value that cannot be read.
struct Attribute {
    std::string value;
    int error = 0;
};
std::map<std::string, Attribute> gAttributes;
// What the file's driver answers the medium's request: FAT's entry byte, ZFS's
// DOS flags; -1: it does not answer, or the file cannot be opened for reading.
std::int64_t gDriver = -1;
std::multiset<std::string> gAsked; // every question, as often as it was asked
int gDriverAsked = 0; // how often a driver was asked: the file opened again for reading

ssize_t readFake(RecordReading& /*reading*/, const char* name, void* value, std::size_t size)
{
    gAsked.insert(name);
    const auto found = gAttributes.find(name);
    if (found == gAttributes.end()) {
        errno = ENODATA;
        return -1;
    }
    if (found->second.error != 0) {
        errno = found->second.error;
        return -1;
    }
    const std::string& bytes = found->second.value;
    if (size == 0)
        return static_cast<ssize_t>(bytes.size());
    if (bytes.size() > size) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(value, bytes.data(), bytes.size());
    return static_cast<ssize_t>(bytes.size());
}

constexpr unsigned long kZfsGetDosFlags = _IOR(0x83, 1, std::uint64_t);

bool driverFake(RecordReading& /*reading*/, unsigned long request, void* value)
{
    ++gDriverAsked;
    if (request == kZfsGetDosFlags) {
        gAsked.insert("ZFS_IOC_GETDOSFLAGS");
        if (gDriver < 0)
            return false;
        const auto flags = static_cast<std::uint64_t>(gDriver);
        std::memcpy(value, &flags, sizeof flags);
        return true;
    }
    if (request != FAT_IOCTL_GET_ATTRIBUTES) {
        gAsked.insert("ioctl " + std::to_string(request));
        return false;
    }
    gAsked.insert("FAT_IOCTL_GET_ATTRIBUTES");
    if (gDriver < 0)
        return false;
    const auto byte = static_cast<std::uint32_t>(gDriver);
    std::memcpy(value, &byte, sizeof byte);
    return true;
}

const RecordReader kFake = {readFake, driverFake};

// An integer as a driver hands it out: its bytes in the CPU's order.
template <typename T>
std::string native(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// `size` bytes of `value`, low byte first; zeros past its eight.
std::string little(std::uint64_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(i < 8 ? static_cast<char>(value >> (8 * i)) : '\0');
    return bytes;
}

// user.DOSATTRIB in today's form: version 5, word and creation time valid.
std::string dosAttrib(std::uint32_t word, std::uint64_t created)
{
    return std::string{'\0', '\0', 5, 0, 5, 0, 0, 0} + little(0x11, 4) + little(word, 4) +
           little(created, 8);
}

constexpr std::uint64_t kVolumeCreated = 0x01C4029C3CD7E380;
constexpr std::uint64_t kStoredCreated = 0x01C0F1A2B3C4D5E6;
constexpr std::uint64_t kBirthTicks = 116444736000000000; // 1970-01-01, the birth time below
constexpr std::uint64_t kEarliestTicks = kBirthTicks + 10'000'000; // one second later

// The file systems' statfs f_type numbers, as the kernel names them; for
// ntfs3 and ZFS, which <linux/magic.h> does not name, the numbers their
// modules give statfs (ntfs3's is "ntfs" in ASCII, low byte first).
constexpr std::uint32_t kExt4 = EXT4_SUPER_MAGIC;
constexpr std::uint32_t kVfat = MSDOS_SUPER_MAGIC;
constexpr std::uint32_t kExfat = EXFAT_SUPER_MAGIC;
constexpr std::uint32_t kNtfs3 = 0x7366746e;
constexpr std::uint32_t kZfs = 0x2fc12fc1;
constexpr std::uint32_t kFuse = FUSE_SUPER_MAGIC;
constexpr std::uint32_t kSmb2 = SMB2_SUPER_MAGIC;
constexpr std::uint32_t kSmb1 = CIFS_SUPER_MAGIC;

const std::string kNtfsAttrib = "system.ntfs_attrib";
const std::string kNtfsCrtime = "system.ntfs_crtime";
const std::string kDosAttrib = "user.DOSATTRIB";
const std::string kCifsAttrib = "user.cifs.dosattrib";
const std::string kFatIoctl = "FAT_IOCTL_GET_ATTRIBUTES";

std::uint64_t ticks(const FILETIME& time)
{
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

struct statx status(bool birthTime)
{
    struct statx s = {};
    s.stx_mask = birthTime ? STATX_BTIME : 0;
    s.stx_btime = {0, 0, 0};
    s.stx_ctime = s.stx_mtime = s.stx_atime = {1, 0, 0};
    return s;
}

// A new empty file made from `path` (a mkstemp pattern), held open as the
// report holds the file it is given.
void holdNewFile(char* path, OpenFile* file)
{
    const int made = mkstemp(path);
    ASSERT_GE(made, 0) << path << ": " << std::strerror(errno);
    close(made);
    ASSERT_TRUE(openName(path, false, file));
    file->name = path;
}

struct Case {
    const char* what;
    std::uint32_t fsType;
    std::map<std::string, Attribute> attributes;
    std::int64_t driver; // its answer to the medium's request (gDriver)
    DWORD word;          // of a read-only regular file of that name
    bool birthTime; // the file system shows one
    std::uint64_t created;
    // A dot name, which the derived word and a stored record make HIDDEN;
    // another shows whether a medium's HIDDEN is its record's.
    const char* name = ".name";
};

// ZFS's DOS flags for the Windows attributes, and two that are none.
namespace zfs {
constexpr std::int64_t kReadOnly = 0x100000000, kHidden = 0x200000000, kSystem = 0x400000000,
                       kArchive = 0x800000000, kReparse = 0x80000000000, kOffline = 0x100000000000,
                       kSparse = 0x200000000000, kImmutable = 0x1000000000, kNoDump = 0x8000000000;
} // namespace zfs

TEST(WindowsRecord, EachMediumsRecordFirst)
{
    using namespace zfs;
    const Attribute stored{dosAttrib(0x24, kStoredCreated)};
    const Attribute volumeWord{native(std::uint32_t{0x25})};
    const Attribute crtime{native(kVolumeCreated)};
    const Case cases[] = {
        // An ordinary disk: a file server's stored record, else type, mode and name.
        {"ext4, nothing recorded: derived word, the birth time", kExt4, {}, -1, 0x23, true,
         kBirthTicks},
        {"ext4, no birth time: the earliest time", kExt4, {}, -1, 0x23, false, kEarliestTicks},
        {"ext4 with a share's record", kExt4, {{kDosAttrib, stored}}, -1, 0x26, true,
         kStoredCreated},
        {"ext4: no other medium's records count", kExt4,
         {{kNtfsAttrib, volumeWord}, {kNtfsCrtime, crtime}, {kCifsAttrib, volumeWord}}, 0x27,
         0x23, false, kEarliestTicks},
        {"an unknown file system is ordinary", 0, {{kDosAttrib, stored}}, 0x27, 0x26, true,
         kStoredCreated},
        // FAT and exFAT: the entry's byte; no HIDDEN added for a dot name.
        {"vfat: the entry's bits", kVfat, {}, 0x27, 0x27, true, kBirthTicks},
        {"vfat: a dot name as recorded", kVfat, {}, 0x20, 0x20, true, kBirthTicks},
        {"vfat: an empty entry is NORMAL", kVfat, {}, 0x00, 0x80, true, kBirthTicks},
        {"vfat: only the bits a file's entry keeps", kVfat, {}, 0xFF, 0x27, true, kBirthTicks},
        {"exfat: the entry's bits", kExfat, {}, 0x06, 0x06, true, kBirthTicks},
        {"exfat before 6.8, or no read permission: derived", kExfat, {}, -1, 0x23, true,
         kBirthTicks},
        // NTFS through ntfs3: the recorded word; the birth time is the record's.
        {"ntfs3: the volume's word and the birth time", kNtfs3, {{kNtfsAttrib, volumeWord}}, -1,
         0x25, true, kBirthTicks},
        {"ntfs3 with a share's record: the volume wins", kNtfs3,
         {{kNtfsAttrib, volumeWord}, {kDosAttrib, stored}}, -1, 0x25, true, kBirthTicks},
        {"ntfs3 without a birth time: the volume's word, the share's time", kNtfs3,
         {{kNtfsAttrib, volumeWord}, {kDosAttrib, stored}}, -1, 0x25, false, kStoredCreated},
        {"ntfs3, no word to read: a share's, then derived", kNtfs3,
         {{kNtfsAttrib, {"", EIO}}, {kDosAttrib, stored}}, -1, 0x26, true, kBirthTicks},
        // NTFS through ntfs-3g (FUSE): the word and the crtime.
        {"ntfs-3g: the volume's word and creation time", kFuse,
         {{kNtfsAttrib, volumeWord}, {kNtfsCrtime, crtime}}, -1, 0x25, false, kVolumeCreated},
        {"ntfs-3g with a share's record: the volume wins", kFuse,
         {{kNtfsAttrib, volumeWord}, {kNtfsCrtime, crtime}, {kDosAttrib, stored}}, -1, 0x25,
         false, kVolumeCreated},
        {"ntfs-3g, no crtime to read: the volume's word, the share's time", kFuse,
         {{kNtfsAttrib, volumeWord}, {kNtfsCrtime, {"", EIO}}, {kDosAttrib, stored}}, -1, 0x25,
         false, kStoredCreated},
        {"values of the wrong size: the share's decides", kFuse,
         {{kNtfsAttrib, {little(0x27, 3)}}, {kNtfsCrtime, {little(kVolumeCreated, 7)}},
          {kDosAttrib, stored}},
         -1, 0x26, false, kStoredCreated},
        {"too long for their size (ERANGE): the next decides", kFuse,
         {{kNtfsAttrib, {little(0x27, 5)}}, {kNtfsCrtime, {little(kVolumeCreated, 9)}}}, -1,
         0x23, false, kEarliestTicks},
        {"empty values: the next decides", kFuse,
         {{kNtfsAttrib, {""}}, {kNtfsCrtime, {""}}, {kDosAttrib, {""}}}, -1, 0x23, false,
         kEarliestTicks},
        {"values that cannot be read: the next decides", kFuse,
         {{kNtfsAttrib, {"", EACCES}}, {kNtfsCrtime, {"", EIO}}, {kDosAttrib, stored}}, -1,
         0x26, false, kStoredCreated},
        {"a recorded empty word is NORMAL; crtime 0 is 1601", kFuse,
         {{kNtfsAttrib, {native(std::uint32_t{0})}}, {kNtfsCrtime, {native(std::uint64_t{0})}}},
         -1, 0x80, false, 0},
        {"the driver's own bits dropped; a crtime's top bit kept", kFuse,
         {{kNtfsAttrib, {native(std::uint32_t{0x10000020})}},
          {kNtfsCrtime, {native(~std::uint64_t{0})}}},
         -1, 0x20, false, ~std::uint64_t{0}},
        // A Windows share through the cifs client: the server's word, as sent.
        {"smb3: the server's word, nothing added for a dot name", kSmb2,
         {{kCifsAttrib, {native(std::uint32_t{0x06})}}}, -1, 0x06, true, kBirthTicks},
        {"smb1: the same", kSmb1, {{kCifsAttrib, {native(std::uint32_t{0x2022})}}}, -1, 0x2022,
         true, kBirthTicks},
        {"cifs: an empty word is NORMAL", kSmb2, {{kCifsAttrib, {native(std::uint32_t{0})}}},
         -1, 0x80, true, kBirthTicks},
        {"cifs: the server's own stored record is not asked", kSmb2,
         {{kCifsAttrib, {"", EIO}}, {kDosAttrib, stored}}, -1, 0x23, true, kBirthTicks},
        // ZFS: its DOS flags decide where they hold more than ARCHIVE (someone
        // set Windows attributes there), as recorded, no HIDDEN added for a dot
        // name, and the creation time is then the birth time; otherwise a
        // stored user.DOSATTRIB decides, and without one the flags: ARCHIVE, or
        // NORMAL.
        {"zfs, HIDDEN and ARCHIVE: the flags, no HIDDEN added, the birth time", kZfs, {},
         kHidden | kArchive, 0x22, true, kBirthTicks},
        {"zfs, each Windows flag", kZfs, {},
         kReadOnly | kHidden | kSystem | kArchive | kReparse | kOffline | kSparse, 0x1627, true,
         kBirthTicks},
        {"zfs, REPARSE alone", kZfs, {}, kReparse, 0x400, true, kBirthTicks},
        {"zfs, OFFLINE alone", kZfs, {}, kOffline, 0x1000, true, kBirthTicks},
        {"zfs, SPARSE alone", kZfs, {}, kSparse, 0x200, true, kBirthTicks},
        {"zfs, SYSTEM over a stored record: the flags, and the birth time", kZfs,
         {{kDosAttrib, stored}}, kSystem, 0x04, true, kBirthTicks},
        {"zfs, READONLY alone over a stored record: the flags, and the birth time", kZfs,
         {{kDosAttrib, stored}}, kReadOnly, 0x01, true, kBirthTicks},
        {"zfs, ARCHIVE alone with a stored record: the record, its time", kZfs,
         {{kDosAttrib, stored}}, kArchive, 0x26, true, kStoredCreated},
        {"zfs, no flag with a stored record: the record", kZfs, {{kDosAttrib, stored}}, 0, 0x26,
         true, kStoredCreated},
        {"zfs, ARCHIVE alone: ARCHIVE, not derived (no READONLY, no HIDDEN)", kZfs, {}, kArchive,
         0x20, true, kBirthTicks},
        {"zfs, no flag: NORMAL", kZfs, {}, 0, 0x80, true, kBirthTicks},
        {"zfs, flags that are no Windows attributes are dropped", kZfs, {},
         kImmutable | kNoDump | kArchive, 0x20, true, kBirthTicks},
        {"zfs, not answered (before OpenZFS 2.2, no read permission): the stored record", kZfs,
         {{kDosAttrib, stored}}, -1, 0x26, true, kStoredCreated},
        {"zfs, not answered and nothing stored: derived", kZfs, {}, -1, 0x23, true, kBirthTicks},
        // A name without a dot: HIDDEN only where a record holds it.
        {"ext4, a plain name: no HIDDEN", kExt4, {}, -1, 0x21, true, kBirthTicks, "name"},
        {"ext4, a plain name: HIDDEN as a share stored it", kExt4,
         {{kDosAttrib, {dosAttrib(0x22, kStoredCreated)}}}, -1, 0x22, true, kStoredCreated,
         "name"},
        {"vfat, a plain name: HIDDEN as the entry records it", kVfat, {}, 0x22, 0x22, true,
         kBirthTicks, "name"},
        {"ntfs3, a plain name: HIDDEN as the volume records it", kNtfs3,
         {{kNtfsAttrib, {native(std::uint32_t{0x22})}}}, -1, 0x22, true, kBirthTicks, "name"},
        {"smb3, a plain name: HIDDEN as the server sends it", kSmb2,
         {{kCifsAttrib, {native(std::uint32_t{0x02})}}}, -1, 0x02, true, kBirthTicks, "name"},
        {"zfs, a plain name: HIDDEN as the flags hold it", kZfs, {}, kHidden | kArchive, 0x22,
         true, kBirthTicks, "name"},
    };
    for (const Case& c : cases) {
        gAttributes = c.attributes;
        gDriver = c.driver;
        gAsked.clear();
        gDriverAsked = 0;
        OpenFile file;
        file.name = c.name;
        file.fsType = c.fsType;
        struct statx st = status(c.birthTime);
        st.stx_mode = S_IFREG | 0444;
        const WindowsRecord record = windowsRecord(file, st, kFake);
        EXPECT_EQ(record.word, c.word) << c.what;
        EXPECT_EQ(ticks(record.creationTime), c.created) << c.what;
        // Each medium asks its own driver's request, and only FAT and ZFS ask one.
        if (c.fsType == kVfat || c.fsType == kExfat) {
            EXPECT_EQ(gAsked.count("ZFS_IOC_GETDOSFLAGS"), 0u) << c.what;
        } else if (c.fsType == kZfs) {
            EXPECT_EQ(gAsked.count(kFatIoctl), 0u) << c.what;
        } else {
            EXPECT_EQ(gDriverAsked, 0) << c.what << ": the file opened for reading";
        }
        if (c.fsType == kSmb1 || c.fsType == kSmb2) {
            EXPECT_EQ(gAsked, std::multiset<std::string>{kCifsAttrib})
                << c.what << ": a round trip to the server for each question";
        }
    }
}

// Only a regular file is opened again for the FAT ioctl: a FIFO or a device
// must not be.
TEST(WindowsRecord, OnlyARegularFileIsOpenedForTheFatEntry)
{
    gAttributes.clear();
    gDriver = 0x27;
    OpenFile file;
    file.name = "fifo";
    file.fsType = kVfat;
    for (const int type : {S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK, S_IFDIR}) {
        gAsked.clear();
        struct statx st = status(true);
        st.stx_mode = static_cast<std::uint16_t>(type | 0644);
        const DWORD word = windowsRecord(file, st, kFake).word;
        EXPECT_EQ(gAsked.count(kFatIoctl), 0u) << std::oct << type;
        EXPECT_NE(word, 0x27u) << std::oct << type;
    }
}

// A FIFO or a device on ZFS is not opened for its flags.
TEST(WindowsRecord, OnlyARegularFileIsOpenedForTheZfsFlags)
{
    gDriver = zfs::kHidden;
    gAttributes.clear();
    for (const int type : {S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK}) {
        gDriverAsked = 0;
        OpenFile file;
        file.name = "special";
        file.fsType = kZfs;
        struct statx st = status(true);
        st.stx_mode = static_cast<std::uint16_t>(type | 0644);
        EXPECT_EQ(windowsRecord(file, st, kFake).word, 0x400u) << std::oct << type;
        EXPECT_EQ(gDriverAsked, 0) << std::oct << type;
    }
}

// The system's reader asks the driver of the file opened again for reading:
// a request every regular file's driver answers (FIONREAD, the bytes left to
// read) gives the file's size, and one the file's driver does not answer
// (FAT's, of a file in the temporary folder) gives none, so that the word is then derived, as
// on an exFAT volume before Linux 6.8.
TEST(WindowsRecord, TheSystemReaderAsksTheDriverOfTheFileOpenedForReading)
{
    const std::string folder = harness::temporaryFolder();
    struct statfs tmp = {};
    ASSERT_EQ(statfs(folder.c_str(), &tmp), 0) << folder;
    if (tmp.f_type == MSDOS_SUPER_MAGIC || tmp.f_type == EXFAT_SUPER_MAGIC)
        GTEST_SKIP() << folder << " is a FAT volume, whose driver answers";
    std::string path = folder + "/quorvane-reader-XXXXXX";
    OpenFile file;
    ASSERT_NO_FATAL_FAILURE(holdNewFile(path.data(), &file));
    ASSERT_EQ(truncate(path.c_str(), 6), 0);
    ASSERT_TRUE(fileStatus(file.fd, &file.status));
    {
        // As on a medium whose name may be opened where there is no /proc.
        RecordReading reading(file, file.status, true);
        int left = 0;
        EXPECT_TRUE(kSystemReader.driverRequest(reading, FIONREAD, &left));
        EXPECT_EQ(left, 6);
        std::uint32_t byte = 0;
        EXPECT_FALSE(kSystemReader.driverRequest(reading, FAT_IOCTL_GET_ATTRIBUTES, &byte));
    }
    closeOpenFile(file);
    unlink(path.c_str());
}

// Why this machine's /proc/self/fd cannot be used here, by the test's own
// look: /proc is the kernel's, and statx hands on its mount's number (not
// under qemu-user); or null.
const char* whyNoProcLinks()
{
    struct statfs proc = {};
    struct statx mount = {};
    if (statfs("/proc", &proc) != 0 || proc.f_type != PROC_SUPER_MAGIC)
        return "/proc is not the kernel's proc file system here";
    if (statx(AT_FDCWD, "/proc", 0, STATX_MNT_ID, &mount) != 0 ||
        (mount.stx_mask & STATX_MNT_ID) == 0 || mount.stx_mnt_id == 0)
        return "statx hands on no mount numbers here (qemu-user)";
    return nullptr;
}

// The held file is reached again for its records only where it is still the
// file they are read for: the same device, inode and birth time, with the
// times, size, mode and owner of the status they are read with. On a
// pass-through file system another file can show the same device and inode
// in its place, so that each field counts by itself, through /proc and by
// name alike. Through /proc the file is found after its name moved; by name
// it is then not found.
TEST(WindowsRecord, TheFileIsReachedAgainOnlyAsItWasRead)
{
    std::string path = harness::temporaryFolder() + "/quorvane-reopen-XXXXXX";
    OpenFile file;
    ASSERT_NO_FATAL_FAILURE(holdNewFile(path.data(), &file));
    const struct statx read = file.status;
    struct statx own = {};
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &own), 0);
    const bool birth = (own.stx_mask & STATX_BTIME) != 0;
    const char* noProc = whyNoProcLinks();
    const auto throughProc = [&](const OpenFile& held, const struct statx& status) {
        const int fd = openThroughProc(held, status);
        struct stat opened = {};
        const bool same = fd >= 0 && fstat(fd, &opened) == 0 && opened.st_ino == read.stx_ino;
        if (fd >= 0)
            close(fd);
        return same;
    };
    const auto byName = [](const OpenFile& held, const struct statx& status) {
        HeldName name;
        return name.find(held, status);
    };
    if (noProc == nullptr) {
        EXPECT_TRUE(throughProc(file, read));
    }
    EXPECT_TRUE(byName(file, read));

    using Change = void (*)(struct statx&, FileIdentity&);
    const std::pair<const char*, Change> changes[] = {
        {"change time", [](struct statx& s, FileIdentity&) { s.stx_ctime.tv_nsec ^= 1; }},
        {"modification time", [](struct statx& s, FileIdentity&) { s.stx_mtime.tv_sec ^= 1; }},
        {"access time", [](struct statx& s, FileIdentity&) { s.stx_atime.tv_nsec ^= 1; }},
        {"size", [](struct statx& s, FileIdentity&) { ++s.stx_size; }},
        {"mode", [](struct statx& s, FileIdentity&) { s.stx_mode ^= S_IXOTH; }},
        {"owner", [](struct statx& s, FileIdentity&) { ++s.stx_uid; }},
        {"group", [](struct statx& s, FileIdentity&) { ++s.stx_gid; }},
        {"inode", [](struct statx&, FileIdentity& id) { ++id.inode; }},
        {"major device", [](struct statx&, FileIdentity& id) { ++id.devMajor; }},
        {"minor device", [](struct statx&, FileIdentity& id) { ++id.devMinor; }},
        {"birth second", [](struct statx&, FileIdentity& id) { id.birthSeconds ^= 1; }},
        {"birth nanosecond", [](struct statx&, FileIdentity& id) { id.birthNanoseconds ^= 1; }},
    };
    for (const auto& [field, change] : changes) {
        if (!birth && std::string_view(field).substr(0, 5) == "birth")
            continue;
        OpenFile held = file;
        struct statx status = read;
        change(status, held.identity);
        if (noProc == nullptr) {
            EXPECT_FALSE(throughProc(held, status)) << "another " << field << ", through /proc";
        }
        EXPECT_FALSE(byName(held, status)) << "another " << field << ", by name";
    }

    const std::string moved = path + "-moved";
    ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
    struct statx now = {}; // (a rename may move the change time)
    ASSERT_TRUE(fileStatus(file.fd, &now));
    EXPECT_FALSE(byName(file, now)) << "its name moved, by name";
    if (noProc == nullptr) {
        EXPECT_TRUE(throughProc(file, now)) << "its name moved, through /proc";
    }
    closeOpenFile(file);
    unlink(moved.c_str());
    std::string skipped;
    if (!birth)
        skipped = "the temporary folder shows no birth times: the birth time rows did not run";
    if (noProc != nullptr)
        skipped += std::string(skipped.empty() ? "" : "; ") + "the rows through /proc: " + noProc;
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// A record read through the held file's name, where its /proc link cannot
// be used, is the held file's: read without opening it, from the folder that
// holds it, which leaves the working folder as it was; a value read where
// another file has taken the name meanwhile is refused, and so is one where
// the name is no longer there.
TEST(WindowsRecord, ARecordReadByNameIsTheHeldFilesOrNone)
{
    std::string made = harness::temporaryFolder() + "/quorvane-name-XXXXXX";
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const char* folder = made.c_str();
    const std::string held = std::string(folder) + "/held";
    const std::string other = std::string(folder) + "/other";
    for (const auto& [path, value] : {std::pair{held, "mine"}, std::pair{other, "theirs"}}) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << path;
        close(fd);
        ASSERT_EQ(setxattr(path.c_str(), "user.t", value, std::strlen(value), 0), 0) << path;
    }
    // By the name relative to the folder, from the folder.
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    OpenFile file;
    ASSERT_TRUE(openName("held", false, &file));
    file.name = "held";
    HeldName name;
    ASSERT_TRUE(name.find(file, file.status));
    char value[16] = {};
    EXPECT_EQ(name.attribute("user.t", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "mine");
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_EQ(std::string(after), std::string(folder)) << "the working folder moved";

    // Another file in its place.
    const std::string away = std::string(folder) + "/away";
    ASSERT_EQ(rename(held.c_str(), away.c_str()), 0);
    ASSERT_EQ(rename(other.c_str(), held.c_str()), 0);
    errno = 0;
    EXPECT_EQ(name.attribute("user.t", value, sizeof value), -1);
    EXPECT_EQ(errno, ESTALE) << "another file's value";
    // None in its place.
    ASSERT_EQ(unlink(held.c_str()), 0);
    errno = 0;
    EXPECT_EQ(name.attribute("user.t", value, sizeof value), -1);
    EXPECT_EQ(errno, ESTALE) << "no file under the name";

    closeOpenFile(file);
    ASSERT_EQ(chdir(before), 0);
    unlink(away.c_str());
    rmdir(folder);
}

TEST(WindowsRecord, MediaByFileSystemType)
{
    EXPECT_EQ(mediumOf(kExt4), nullptr);
    EXPECT_EQ(mediumOf(TMPFS_MAGIC), nullptr);
    EXPECT_EQ(mediumOf(kVfat), mediumOf(kExfat));
    EXPECT_EQ(mediumOf(kSmb1), mediumOf(kSmb2));
    for (const std::uint32_t type : {kVfat, kExfat, kNtfs3, kFuse, kSmb1, kSmb2, kZfs})
        EXPECT_NE(mediumOf(type), nullptr) << std::hex << type;
    EXPECT_NE(mediumOf(kNtfs3), mediumOf(kFuse));
    // Each medium the build lists (in the order of its files' names) is the
    // one of each of its types: none is hidden behind another.
    for (const Medium* medium : kMedia) {
        for (const std::uint32_t type : medium->fsTypes) {
            if (type != 0) {
                EXPECT_EQ(mediumOf(type), medium) << std::hex << type;
            }
        }
    }
}

} // namespace
