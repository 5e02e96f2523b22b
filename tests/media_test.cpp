// The report on Windows media through Linux's own drivers: FAT and exFAT
// images, an NTFS image under ntfs3, a Windows share from smbd through the
// cifs client, a ZFS pool with its DOS flags. Each case's expected lines come from what the volume or the
// server records, read with a reader of its own: the image's bytes after it
// is unmounted (FAT, exFAT), ntfsinfo, smbclient and the share's own files.
//
//   media_test --tool PATH
//
// Needs root and a kernel with vfat, exfat (6.8 or later), ntfs3 and cifs,
// and OpenZFS 2.2 or later for the ZFS cases: the test command runs it in a
// virtual machine on Debian's 6.12 kernel with the ZFS module built for it
// (scripts/media-test.sh). Elsewhere a medium that cannot be mounted fails.

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using namespace harness;

constexpr const char* kZone = "Europe/Berlin";

// The output of a shell command, which must succeed.
std::string output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command << ": " << text;
    return text;
}

void run(const std::string& command)
{
    ASSERT_EQ(shell(command), 0) << command;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned u8(const std::string& b, std::size_t at)
{
    return static_cast<unsigned char>(b.at(at));
}
unsigned u16(const std::string& b, std::size_t at)
{
    return u8(b, at) | u8(b, at + 1) << 8;
}
std::uint32_t u32(const std::string& b, std::size_t at)
{
    return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

// A name of ASCII characters from UTF-16 units, up to a NUL or the padding.
void appendUnits(const std::string& b, std::size_t at, std::size_t count, std::string& name)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned unit = u16(b, at + 2 * i);
        if (unit == 0 || unit == 0xFFFF)
            return;
        name.push_back(static_cast<char>(unit));
    }
}

// What a directory entry records.
struct Entry {
    unsigned attributes = 0;
    Instant created{};
    Instant modified{};
    Instant accessed{};
};

// A FAT date and time (local wall-clock time; the volume is mounted with
// tz=UTC), with 10 ms units on top.
Instant fatTime(unsigned date, unsigned time, unsigned centiseconds = 0)
{
    Instant t = utc(1980 + static_cast<int>(date >> 9), static_cast<int>((date >> 5) & 0xF),
                    static_cast<int>(date & 0x1F), static_cast<int>(time >> 11),
                    static_cast<int>((time >> 5) & 0x3F), static_cast<int>((time & 0x1F) * 2));
    t.seconds += centiseconds / 100;
    t.nanoseconds = static_cast<long>(centiseconds % 100) * 10'000'000;
    return t;
}

// The root folder of a FAT12 or FAT16 image, by long name.
std::map<std::string, Entry> readFatRoot(const std::string& image)
{
    const std::string b = bytesOf(image);
    const std::size_t bytesPerSector = u16(b, 11);
    const std::size_t rootStart = (u16(b, 14) + u8(b, 16) * u16(b, 22)) * bytesPerSector;
    const std::size_t rootEntries = u16(b, 17);
    std::map<std::string, Entry> entries;
    std::string longName;
    for (std::size_t i = 0; i < rootEntries; ++i) {
        const std::size_t e = rootStart + 32 * i;
        if (u8(b, e) == 0)
            break;
        if (u8(b, e) == 0xE5) {
            longName.clear();
            continue;
        }
        if (u8(b, e + 11) == 0x0F) { // a part of the long name, last part first
            std::string part;
            appendUnits(b, e + 1, 5, part);
            appendUnits(b, e + 14, 6, part);
            appendUnits(b, e + 28, 2, part);
            longName = part + longName;
            continue;
        }
        if ((u8(b, e + 11) & 0x08) == 0) { // not the volume label
            std::string name = longName;
            if (name.empty()) {
                std::string base = b.substr(e, 8);
                std::string ext = b.substr(e + 8, 3);
                base.erase(base.find_last_not_of(' ') + 1);
                ext.erase(ext.find_last_not_of(' ') + 1);
                name = ext.empty() ? base : base + "." + ext;
            }
            Entry entry;
            entry.attributes = u8(b, e + 11);
            entry.created = fatTime(u16(b, e + 16), u16(b, e + 14), u8(b, e + 13));
            entry.accessed = fatTime(u16(b, e + 18), 0);
            entry.modified = fatTime(u16(b, e + 24), u16(b, e + 22));
            entries[name] = entry;
        }
        longName.clear();
    }
    return entries;
}

// An exFAT time stamp with its 10 ms units and its offset from UTC.
Instant exfatTime(std::uint32_t stamp, unsigned centiseconds, unsigned offset)
{
    Instant t = fatTime(stamp >> 16, stamp & 0xFFFF, centiseconds);
    if ((offset & 0x80) != 0) { // the offset is valid: 15-minute steps, signed 7 bits
        const int quarters = (offset & 0x40) != 0 ? static_cast<int>(offset & 0x7F) - 128
                                                  : static_cast<int>(offset & 0x7F);
        t.seconds -= quarters * 15 * 60;
    }
    return t;
}

// The root folder of an exFAT image, by name.
std::map<std::string, Entry> readExfatRoot(const std::string& image)
{
    const std::string b = bytesOf(image);
    const std::size_t sectorShift = u8(b, 108);
    const std::size_t clusterShift = sectorShift + u8(b, 109);
    const std::size_t fatStart = static_cast<std::size_t>(u32(b, 80)) << sectorShift;
    const std::size_t heapStart = static_cast<std::size_t>(u32(b, 88)) << sectorShift;
    std::string folder; // the root folder's clusters, in order
    for (std::uint32_t cluster = u32(b, 96); cluster >= 2 && cluster < 0xFFFFFFF7;
         cluster = u32(b, fatStart + 4 * cluster))
        folder += b.substr(heapStart + (static_cast<std::size_t>(cluster - 2) << clusterShift),
                           std::size_t{1} << clusterShift);
    std::map<std::string, Entry> entries;
    for (std::size_t e = 0; e + 32 <= folder.size(); e += 32) {
        if (u8(folder, e) == 0)
            break;
        if (u8(folder, e) != 0x85) // a file's first entry
            continue;
        const unsigned secondary = u8(folder, e + 1);
        Entry entry;
        entry.attributes = u16(folder, e + 4);
        entry.created = exfatTime(u32(folder, e + 8), u8(folder, e + 20), u8(folder, e + 22));
        entry.modified = exfatTime(u32(folder, e + 12), u8(folder, e + 21), u8(folder, e + 23));
        entry.accessed = exfatTime(u32(folder, e + 16), 0, u8(folder, e + 24));
        const std::size_t nameLength = u8(folder, e + 32 + 3); // in the stream entry
        std::string name;
        for (unsigned s = 2; s <= secondary; ++s)
            appendUnits(folder, e + 32 * s + 2, 15, name);
        entries[name.substr(0, nameLength)] = entry;
    }
    return entries;
}

std::string text(const Instant& t)
{
    return localText(t.seconds, static_cast<std::uint32_t>(t.nanoseconds), kZone);
}

std::string decimal(unsigned word)
{
    return std::to_string(word);
}

// The word Windows shows for a record: NORMAL when it is empty.
std::string shown(unsigned recorded)
{
    return decimal(recorded != 0 ? recorded : 0x80);
}

// An image file of its own, with a file system made by `mkfs`, loop-mounted
// at `mountPoint()` for the lifetime of the object.
class Image {
public:
    Image(const std::string& mkfs, const std::string& type, const std::string& options)
        : image_(folder_ / "volume.img"), mountPoint_(folder_ / "mnt")
    {
        run("modprobe loop");
        run("truncate -s 16M '" + image_ + "' && " + mkfs + " '" + image_ + "'");
        mkdir(mountPoint_.c_str(), 0755);
        mount(type, options);
    }
    ~Image() { unmount(); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void mount(const std::string& type, const std::string& options)
    {
        run("mount -t " + type + " -o loop" + (options.empty() ? "" : "," + options) + " '" +
            image_ + "' '" + mountPoint_ + "'");
        mounted_ = !::testing::Test::HasFatalFailure();
    }
    void unmount()
    {
        if (mounted_)
            run("umount '" + mountPoint_ + "'");
        mounted_ = false;
    }
    const std::string& image() const { return image_; }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }

private:
    Folder folder_{"/run"};
    std::string image_;
    std::string mountPoint_;
    bool mounted_ = false;
};

std::string createFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, "contents\n", 9), 9);
        close(fd);
    }
    return path;
}

// The cases of every medium: a record of each bit Windows keeps in a FAT
// entry, none, all of them, and a dot name whose record says ARCHIVE only.
struct WordCase {
    const char* name;
    unsigned word;
};
const WordCase kWordCases[] = {
    {"read-only", 0x01}, {"hidden", 0x02}, {"system", 0x04}, {"archive", 0x20},
    {"none", 0x00},      {"rhsa", 0x27},   {".dot", 0x20},
};

const Instant kWritten = utc(2004, 3, 5, 8, 7, 3, 456789000);
const Instant kAccessed = utc(2004, 7, 14, 21, 59, 58, 999999999);

// ---------------------------------------------------------------------------
// FAT and exFAT: the entry's byte, set through the driver's own ioctl.

void setFatAttributes(const std::string& path, std::uint32_t byte)
{
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &byte), 0) << path << ": "
                                                              << std::strerror(errno);
    close(fd);
}

void expectFatVolume(const char* type, const std::string& mkfs, const std::string& options,
                     std::map<std::string, Entry> (*readRoot)(const std::string&))
{
    Image volume(mkfs, type, options);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << type << " cannot be mounted";
    for (const WordCase& c : kWordCases) {
        const std::string file = createFile(volume / c.name);
        setTimes(file, kWritten, kAccessed);
        setFatAttributes(file, c.word);
    }
    const std::string hidden = createFile(volume / "unreadable");
    setTimes(hidden, kWritten, kAccessed);
    setFatAttributes(hidden, ATTR_HIDDEN);
    volume.unmount(); // the entries as written to the image
    const std::map<std::string, Entry> recorded = readRoot(volume.image());
    volume.mount(type, options);

    for (const WordCase& c : kWordCases) {
        const auto entry = recorded.find(c.name);
        ASSERT_NE(entry, recorded.end()) << type << ": no entry " << c.name;
        EXPECT_EQ(entry->second.attributes & 0x27, c.word) << type << " " << c.name;
        const std::string file = volume / c.name;
        EXPECT_EQ(report({file}, kZone),
                  fullReport(file, shown(c.word), text(entry->second.created),
                             text(entry->second.modified), text(entry->second.accessed)))
            << type << " " << c.name;
    }

    // Without /proc (a chroot, a minimal container) the entry is asked of the
    // file opened again by its name, from its folder on the volume, which
    // holds nothing but files and folders: the same report.
    const WordCase& first = kWordCases[0];
    const Entry& firstEntry = recorded.at(first.name);
    Invocation covered;
    covered.args = {volume / first.name};
    covered.zone = kZone;
    covered.wrapper = withoutProc();
    EXPECT_EQ(reportOf(covered),
              fullReport(covered.args[0], shown(first.word), text(firstEntry.created),
                         text(firstEntry.modified), text(firstEntry.accessed)))
        << type << " " << first.name << " without /proc";

    // A file the user may not open for reading: the entry cannot be asked
    // for, and the word is derived from the mode the mount gives (no write
    // bit: READONLY and ARCHIVE).
    volume.unmount();
    volume.mount(type, options + (options.empty() ? "" : ",") + "fmask=0777,dmask=0022");
    Invocation asNobody;
    asNobody.args = {volume / "unreadable"};
    asNobody.unprivileged = true;
    asNobody.zone = kZone;
    const Entry& entry = recorded.at("unreadable");
    EXPECT_EQ(reportOf(asNobody),
              fullReport(volume / "unreadable", "33", text(entry.created), text(entry.modified),
                         text(entry.accessed)))
        << type;
}

TEST(Fat, VfatTheEntrysWord)
{
    expectFatVolume("vfat", "mkfs.vfat -F 16", "tz=UTC", readFatRoot);
}

TEST(Fat, MtoolsReadsTheSameWords)
{
    Image volume("mkfs.vfat -F 16", "vfat", "tz=UTC");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const WordCase& c : kWordCases)
        setFatAttributes(createFile(volume / c.name), c.word);
    volume.unmount();
    // mattrib's columns: A at 2, S at 5, H at 6, R at 7, then the name.
    std::istringstream lines(output("MTOOLS_SKIP_CHECK=1 mattrib -i '" + volume.image() +
                                    "' '::*'"));
    std::map<std::string, unsigned> words;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("::/");
        if (at == std::string::npos || line.size() < 8)
            continue;
        words[line.substr(at + 3)] = (line[2] == 'A' ? 0x20 : 0) | (line[5] == 'S' ? 0x04 : 0) |
                                     (line[6] == 'H' ? 0x02 : 0) | (line[7] == 'R' ? 0x01 : 0);
    }
    for (const WordCase& c : kWordCases)
        EXPECT_EQ(words[c.name], c.word) << c.name;
}

TEST(Fat, ExfatTheEntrysWord)
{
    expectFatVolume("exfat", "mkfs.exfat", "", readExfatRoot);
}

// ---------------------------------------------------------------------------
// NTFS under ntfs3: records written with ntfs-3g first.

Instant fromTicks(std::uint64_t ticks)
{
    return Instant{static_cast<std::int64_t>(ticks / 10'000'000) - 11644473600,
                   static_cast<long>(ticks % 10'000'000) * 100};
}

std::string createdText(std::uint64_t ticks)
{
    return (ticks >> 63) != 0 ? "invalid time" : text(fromTicks(ticks));
}

TEST(Ntfs3, TheVolumesRecord)
{
    struct Case {
        const char* name;
        std::uint32_t word;
        std::uint64_t created; // FILETIME ticks
    };
    std::vector<Case> cases;
    for (const WordCase& c : kWordCases)
        cases.push_back({c.name, c.word, fileTimeTicks(utc(2001, 2, 3, 4, 5, 6, 789123400))});
    // Bits a share's record would drop (TEMPORARY), as the volume keeps them.
    cases.push_back({"temporary-offline-not-indexed", 0x3120, fileTimeTicks(kWritten)});
    cases.push_back({"before-1970", 0x20, fileTimeTicks(utc(1969, 7, 20, 20, 17, 40, 123456700))});
    cases.push_back({"1601", 0x20, 0}); // Berlin's local mean time then
    cases.push_back({"top-bit", 0x20, std::uint64_t{1} << 63});
    Image volume("mkntfs -F -Q -q", "ntfs3", "");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    volume.unmount();
    run("modprobe fuse");
    Folder mountPoint("/run");
    run("ntfs-3g '" + volume.image() + "' '" + mountPoint.path() + "'");
    for (const Case& c : cases) {
        const std::string file = createFile(mountPoint / c.name);
        // The times first: ntfs-3g loses a change of the times made after
        // the creation time was set.
        setTimes(file, kWritten, kAccessed);
        const std::string word = bigEndian(c.word, 4);
        const std::string created = bigEndian(c.created, 8);
        EXPECT_EQ(setxattr(file.c_str(), "system.ntfs_attrib_be", word.data(), 4, 0), 0);
        EXPECT_EQ(setxattr(file.c_str(), "system.ntfs_crtime_be", created.data(), 8, 0), 0);
    }
    run("umount '" + mountPoint.path() + "'");
    for (const Case& c : cases) {
        // ntfs-3g's own reader of the image.
        const std::string info =
            output("ntfsinfo -F '/" + std::string(c.name) + "' '" + volume.image() + "'");
        char hex[16];
        std::snprintf(hex, sizeof hex, "(0x%08x)", c.word);
        EXPECT_NE(info.find(hex), std::string::npos) << c.name << ": " << info;
    }
    volume.mount("ntfs3", "");
    for (const Case& c : cases) {
        const std::string file = volume / c.name;
        EXPECT_EQ(report({file}, kZone), fullReport(file, shown(c.word), createdText(c.created),
                                                    text(kWritten), text(kAccessed)))
            << c.name;
    }
}

// ---------------------------------------------------------------------------
// A Windows share: smbd on the loopback, mounted with the cifs client.

class Share {
public:
    Share()
    {
        mkdir((state_ / "private").c_str(), 0700);
        mkdir((state_ / "lock").c_str(), 0755);
        mkdir((state_ / "cache").c_str(), 0755);
        mkdir((state_ / "state").c_str(), 0755);
        mkdir((state_ / "share").c_str(), 0777);
        config_ = state_ / "smb.conf";
        std::ofstream(config_) << "[global]\n"
                               << "  interfaces = lo\n  bind interfaces only = yes\n"
                               << "  disable netbios = yes\n  smb ports = 445\n"
                               << "  server role = standalone server\n"
                               << "  map to guest = Bad User\n"
                               << "  pid directory = " << state_.path() << "\n"
                               << "  lock directory = " << (state_ / "lock") << "\n"
                               << "  state directory = " << (state_ / "state") << "\n"
                               << "  cache directory = " << (state_ / "cache") << "\n"
                               << "  private dir = " << (state_ / "private") << "\n"
                               << "  ncalrpc dir = " << (state_ / "ncalrpc") << "\n"
                               << "  log file = " << (state_ / "log") << "\n"
                               << "[share]\n  path = " << (state_ / "share") << "\n"
                               << "  read only = no\n  guest ok = yes\n  force user = root\n";
        run("ip link set lo up");
        run("smbd -D -s '" + config_ + "'");
        // smbd takes a moment to listen.
        for (int i = 0; i < 100 && smbclient("ls") != 0; ++i)
            usleep(100000);
        started_ = true;
    }
    ~Share()
    {
        if (mounted_)
            shell("umount '" + mountPoint_.path() + "'");
        if (started_)
            shell("kill $(cat '" + (state_ / "smbd.pid") + "')");
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // The file as the server keeps it.
    std::string served(const std::string& name) const { return state_ / ("share/" + name); }
    // The file through the mount.
    std::string operator/(const std::string& name) const { return mountPoint_ / name; }

    int smbclient(const std::string& commands) const
    {
        return shell("smbclient -s '" + config_ + "' -N //127.0.0.1/share -c '" + commands +
                     "'");
    }
    std::string allinfo(const std::string& name) const
    {
        return output("smbclient -s '" + config_ + "' -N //127.0.0.1/share -c 'allinfo \"" +
                      name + "\"'");
    }
    // An emulated machine on busy CPUs can be too slow for the client's
    // first connection (it gives up: EHOSTDOWN), so the mount is tried a
    // few times.
    void mount()
    {
        run("modprobe cifs");
        const std::string command =
            "mount -t cifs //127.0.0.1/share '" + mountPoint_.path() + "' -o guest,vers=3.1.1";
        for (int tries = 3; !mounted_ && tries > 0; --tries) {
            mounted_ = shell(command) == 0;
            if (!mounted_)
                sleep(2);
        }
        ASSERT_TRUE(mounted_) << command;
    }

private:
    Folder state_{"/run"};
    Folder mountPoint_{"/run"};
    std::string config_;
    bool started_ = false;
    bool mounted_ = false;
};

// The number in smbclient's "attributes: HA (22)", hex.
unsigned allinfoWord(const std::string& info)
{
    const std::size_t line = info.find("attributes:");
    const std::size_t open = info.find('(', line);
    return line == std::string::npos || open == std::string::npos
               ? ~0u
               : static_cast<unsigned>(std::stoul(info.substr(open + 1), nullptr, 16));
}

// smbclient's "create_time:    Tue Dec 22 08:29:16 2026 UTC", in Unix seconds.
std::int64_t allinfoCreated(const std::string& info)
{
    const std::size_t line = info.find("create_time:");
    std::tm fields{};
    if (line == std::string::npos ||
        strptime(info.c_str() + line + 12, " %a %b %d %H:%M:%S %Y", &fields) == nullptr)
        return -1;
    return timegm(&fields);
}

TEST(Cifs, TheServersWord)
{
    Share share;
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "smbd does not start";
    const std::pair<const char*, const char*> modes[] = {
        {"read-only", "+r"}, {"hidden", "+h"}, {"system", "+s"}, {"archive", "+a"},
        {"none", "-rhsa"},   {"rhsa", "+rhsa"}, {".dot", "+a"},
    };
    for (const auto& [name, mode] : modes) {
        createFile(share.served(name));
        // A change, so that the server stores its record (a word it already
        // has is not stored again).
        const std::string setmode = std::string("setmode \"") + name + "\" ";
        EXPECT_EQ(share.smbclient(setmode + (mode[0] == '-' ? "+a; " : "-a; ") + setmode + mode),
                  0)
            << name;
        setTimes(share.served(name), kWritten, kAccessed);
    }
    share.mount(); // after the changes: a new mount shows what the server stored
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "the share cannot be mounted";
    for (const auto& [name, mode] : modes) {
        const std::string info = share.allinfo(name);
        const unsigned word = allinfoWord(info);
        // The server's creation time, to 100 ns, from its stored record
        // (version 5: the creation time at byte 16). smbclient shows it
        // rounded to the second.
        char stored[64] = {};
        ASSERT_EQ(getxattr(share.served(name).c_str(), "user.DOSATTRIB", stored, sizeof stored),
                  24)
            << name;
        std::uint64_t ticks = 0;
        for (int i = 7; i >= 0; --i) // little-endian
            ticks = ticks << 8 | static_cast<unsigned char>(stored[16 + i]);
        const Instant created = fromTicks(ticks);
        EXPECT_LE(std::abs(allinfoCreated(info) - created.seconds), 1) << name << ": " << info;
        const std::string file = share / name;
        EXPECT_EQ(report({file}, kZone),
                  fullReport(file, shown(word), text(created), text(kWritten), text(kAccessed)))
            << name << " (" << mode << "): " << info;
    }
}

// ---------------------------------------------------------------------------
// ZFS: the DOS flags OpenZFS keeps for every file, set with its own ioctl, on
// a pool in an image file. The guest loads the module built for its kernel
// (scripts/media-test.sh); where it could not be built, the cases are skipped
// with the reason.

constexpr unsigned long kZfsGetDosFlags = _IOR(0x83, 1, std::uint64_t);
constexpr unsigned long kZfsSetDosFlags = _IOW(0x83, 2, std::uint64_t);

// The flags for the Windows attributes that Linux may set (REPARSE it may
// not): ZFS_READONLY and the rest.
constexpr std::uint64_t kZfsReadOnly = 0x0000000100000000;
constexpr std::uint64_t kZfsHidden = 0x0000000200000000;
constexpr std::uint64_t kZfsSystem = 0x0000000400000000;
constexpr std::uint64_t kZfsArchive = 0x0000000800000000;
constexpr std::uint64_t kZfsOffline = 0x0000100000000000;
constexpr std::uint64_t kZfsSparse = 0x0000200000000000;

std::uint64_t zfsFlags(const std::string& path)
{
    std::uint64_t flags = 0;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(ioctl(fd, kZfsGetDosFlags, &flags), 0) << path << ": " << std::strerror(errno);
    close(fd);
    return flags;
}

// Sets the file's flags (the whole word), and reads them back.
void setZfsFlags(const std::string& path, std::uint64_t flags)
{
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ioctl(fd, kZfsSetDosFlags, &flags), 0) << path << ": " << std::strerror(errno);
    close(fd);
    EXPECT_EQ(zfsFlags(path), flags) << path;
}

// A pool in an image file, its root mounted at `/ name`, for the lifetime of
// the object.
class Pool {
public:
    Pool() : image_(folder_ / "pool.img"), mountPoint_(folder_ / "mnt")
    {
        run("truncate -s 256M '" + image_ + "'");
        run("zpool create -f -o cachefile=none -O mountpoint='" + mountPoint_ + "' " + kName +
            " '" + image_ + "'");
        created_ = !::testing::Test::HasFatalFailure();
    }
    ~Pool()
    {
        if (created_)
            shell(std::string("zpool destroy -f ") + kName);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void exportAndImport()
    {
        run(std::string("zpool export ") + kName);
        run("zpool import -o cachefile=none -d '" + folder_.path() + "' " + kName);
    }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }
    static constexpr const char* kName = "quorvane";

private:
    Folder folder_{"/run"};
    std::string image_;
    std::string mountPoint_;
    bool created_ = false;
};

TEST(Zfs, TheDosFlagsAndWhenAStoredRecordDecides)
{
    if (access("/dev/zfs", F_OK) != 0) {
        const char* why = std::getenv("QUORVANE_ZFS_MISSING");
        GTEST_SKIP() << "no ZFS module in this kernel: " << (why != nullptr ? why : "not loaded");
    }
    Pool pool;
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "no pool";
    const std::uint64_t storedTicks = fileTimeTicks(utc(2001, 2, 3, 4, 5, 6, 789000000));
    const std::string record = version5Value(0x11, 0x07, storedTicks); // R, H, S
    struct Case {
        const char* name;
        bool set;            // false: only ZFS touched the flags
        std::uint64_t flags; // set last, the whole word
        std::string stored;  // a file server's user.DOSATTRIB, when not empty
        const char* word;    // the word Windows shows: READONLY 1, HIDDEN 2, SYSTEM 4,
                             // ARCHIVE 32, NORMAL 128, SPARSE 512, OFFLINE 4096
        bool storedTime;     // the creation time is the stored record's, else the birth time
    };
    const Case cases[] = {
        {"read-only", true, kZfsReadOnly, "", "1", false},
        {"hidden", true, kZfsHidden, "", "2", false},
        {"system", true, kZfsSystem, "", "4", false},
        {"archive", true, kZfsArchive, "", "32", false},
        {"offline", true, kZfsOffline, "", "4096", false},
        {"sparse", true, kZfsSparse, "", "512", false},
        {"all-six", true,
         kZfsReadOnly | kZfsHidden | kZfsSystem | kZfsArchive | kZfsOffline | kZfsSparse, "",
         "4647", false},
        {"none", true, 0, "", "128", false},
        {"untouched", false, 0, "", "32", false},
        {"record-archive-only", true, kZfsArchive, record, "7", true},
        {"record-no-flag", true, 0, record, "7", true},
        {"record-and-hidden", true, kZfsHidden | kZfsArchive, record, "34", false},
        {"record-read-only", true, kZfsReadOnly, record, "1", false},
        {".dot-untouched", false, 0, "", "32", false},
        {".dot-hidden", true, kZfsHidden | kZfsArchive, "", "34", false},
    };

    std::map<std::string, Lines> reports;
    for (const Case& c : cases) {
        const std::string file = createFile(pool / c.name);
        if (!c.stored.empty()) {
            ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, c.stored));
        }
        setTimes(file, kWritten, kAccessed);
        if (c.set) {
            ASSERT_NO_FATAL_FAILURE(setZfsFlags(file, c.flags));
        }
        if (!c.set) {
            EXPECT_EQ(zfsFlags(file), kZfsArchive) << c.name << ": ZFS sets ARCHIVE itself";
        }
        const struct statx status = statOf(file);
        ASSERT_TRUE(status.stx_mask & STATX_BTIME) << c.name;
        const std::string created =
            c.storedTime ? text(fromTicks(storedTicks)) : localText(status.stx_btime, kZone);
        const Lines expected =
            fullReport(file, c.word, created, text(kWritten), text(kAccessed));
        EXPECT_EQ(report({file}, kZone), expected) << c.name;
        reports[c.name] = expected;
    }

    // A reader that is not root, and a snapshot's copy, read-only.
    Invocation asNobody;
    asNobody.args = {pool / "hidden"};
    asNobody.unprivileged = true;
    asNobody.zone = kZone;
    EXPECT_EQ(reportOf(asNobody), reports["hidden"]) << "as nobody";
    run(std::string("zfs snapshot ") + Pool::kName + "@taken");
    for (const char* name : {"hidden", "record-archive-only", ".dot-hidden"}) {
        const std::string copy = pool / (std::string(".zfs/snapshot/taken/") + name);
        Lines expected = reports[name];
        expected[3] = "Reading attributes from: " + copy;
        EXPECT_EQ(report({copy}, kZone), expected) << "the snapshot's " << name;
    }

    // Without /proc the flags are not read: a file opened again by its name
    // could be a FIFO or a device put under it meanwhile, which ZFS holds. A
    // stored record decides, else the word and time derived as on any disk.
    for (const auto& [name, word] : {std::pair{"hidden", "32"}, {"record-archive-only", "7"}}) {
        Invocation covered;
        covered.args = {pool / name};
        covered.zone = kZone;
        covered.wrapper = withoutProc();
        Lines expected = reports[name];
        expected[4] = std::string("Atributes:") + word;
        EXPECT_EQ(reportOf(covered), expected) << name << " without /proc";
    }

    // The flags are the pool's: the same words after an export and an import.
    pool.exportAndImport();
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "export and import";
    for (const Case& c : cases)
        EXPECT_EQ(report({pool / c.name}, kZone), reports[c.name]) << c.name << " after import";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return harness::parseOptions(argc, argv) ? RUN_ALL_TESTS() : 2;
}
