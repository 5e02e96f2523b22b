// Which source decides the attribute word and the creation time, where the
// end-to-end table cannot reach: values of the wrong size (the NTFS drivers
// only hand out the right one), values that cannot be read, and ntfs3, whose
// creation time is the birth time (this kernel cannot mount it).

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "windows_record.h"

namespace {

// The extended attributes of the one file the fake file system holds; an
// `error` stands for a value that cannot be read.
struct Attribute {
    std::string value;
    int error = 0;
};
std::map<std::string, Attribute> gAttributes;

ssize_t readFake(const char* /*path*/, const char* name, void* value, std::size_t size)
{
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

std::uint64_t ticks(const FILETIME& time)
{
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

struct statx status(bool birthTime)
{
    struct statx s {};
    s.stx_mask = birthTime ? STATX_BTIME : 0;
    s.stx_btime = {0, 0, 0};
    s.stx_ctime = s.stx_mtime = s.stx_atime = {1, 0, 0};
    return s;
}

struct Case {
    const char* what;
    std::map<std::string, Attribute> attributes;
    DWORD word; // of a read-only regular file named ".name"; no HIDDEN added to the volume's
    bool birthTime; // the file system shows one
    std::uint64_t created;
};

TEST(WindowsRecord, FirstSourceThatHasAValueDecides)
{
    const Attribute volumeWord{little(0x25, 4)};
    const Attribute stored{dosAttrib(0x24, kStoredCreated)};
    const Attribute crtime{little(kVolumeCreated, 8)};
    const Case cases[] = {
        {"nothing recorded: type, mode and name; the birth time", {}, 0x23, true, kBirthTicks},
        {"nothing recorded, no birth time: the earliest time", {}, 0x23, false, kEarliestTicks},
        {"ntfs-3g: the volume's word and creation time",
         {{"system.ntfs_attrib", volumeWord}, {"system.ntfs_crtime", crtime}}, 0x25, false,
         kVolumeCreated},
        {"ntfs-3g with a share's record: the volume wins",
         {{"system.ntfs_attrib", volumeWord},
          {"system.ntfs_crtime", crtime},
          {"user.DOSATTRIB", stored}},
         0x25, false, kVolumeCreated},
        {"ntfs3: the word, and the birth time over a share's record",
         {{"system.ntfs_attrib", volumeWord}, {"user.DOSATTRIB", stored}}, 0x25, true,
         kBirthTicks},
        {"a share's record on an ordinary disk", {{"user.DOSATTRIB", stored}}, 0x26, true,
         kStoredCreated},
        {"a crtime is not asked for where a birth time shows",
         {{"system.ntfs_crtime", crtime}}, 0x23, true, kBirthTicks},
        {"the volume's record of the wrong size: the share's decides",
         {{"system.ntfs_attrib", {little(0x27, 3)}},
          {"system.ntfs_crtime", {little(kVolumeCreated, 7)}},
          {"user.DOSATTRIB", stored}},
         0x26, false, kStoredCreated},
        {"too long for its size (ERANGE): the next decides",
         {{"system.ntfs_attrib", {little(0x27, 5)}},
          {"system.ntfs_crtime", {little(kVolumeCreated, 9)}}},
         0x23, false, kEarliestTicks},
        {"empty values: the next decides",
         {{"system.ntfs_attrib", {""}}, {"system.ntfs_crtime", {""}}, {"user.DOSATTRIB", {""}}},
         0x23, false, kEarliestTicks},
        {"values that cannot be read: the next decides",
         {{"system.ntfs_attrib", {"", EACCES}},
          {"system.ntfs_crtime", {"", EIO}},
          {"user.DOSATTRIB", stored}},
         0x26, false, kStoredCreated},
        {"a recorded empty word is NORMAL; crtime 0 is 1601",
         {{"system.ntfs_attrib", {little(0, 4)}}, {"system.ntfs_crtime", {little(0, 8)}}}, 0x80,
         false, 0},
        {"a crtime with its top bit set is kept for the failure text",
         {{"system.ntfs_attrib", {little(0x10000020, 4)}},
          {"system.ntfs_crtime", {little(~std::uint64_t{0}, 8)}}},
         0x20, false, ~std::uint64_t{0}},
    };
    for (const Case& c : cases) {
        gAttributes = c.attributes;
        EXPECT_EQ(windowsAttributeWord(".name", S_IFREG | 0444, readFake), c.word) << c.what;
        EXPECT_EQ(ticks(windowsCreationTime(".name", status(c.birthTime), readFake)), c.created)
            << c.what;
    }
}

} // namespace
