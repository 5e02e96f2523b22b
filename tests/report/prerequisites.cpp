// The report table's prerequisites and why a case that needs one skips: each
// found out here, apart from the tool.
#include "prerequisites.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "../harness.h"

namespace table {

using harness::shell;

// The answer is stored under the object's own address, so two prerequisites sharing one check
// would each run it. A met prerequisite is stored too, as an empty string, so a check that starts
// a shell command does so once per process, whatever its outcome. What the machine gains or loses
// afterwards goes unnoticed.
const std::string& Prerequisite::whyNot() const
{
    static std::map<const Prerequisite*, std::string> found;
    const auto known = found.find(this);
    if (known != found.end())
        return known->second;
    // The returned reference stays valid while later prerequisites are added, because std::map
    // does not move its elements on insertion.
    return found.emplace(this, check_()).first->second;
}

// Checks run in the order the case names them and stop at the first unmet one. With --wine,
// NEED(kLinuxOutput, kTracer) ends at kLinuxOutput and does not look for a tracer. The second call
// below reads the kept answer.
std::string whyNot(Prerequisites needed)
{
    for (const Prerequisite& prerequisite : needed) {
        if (!prerequisite.whyNot().empty())
            return prerequisite.whyNot();
    }
    return "";
}

namespace {

// The options given, read when a case asks, after they are parsed.
const harness::Options& given()
{
    return harness::gOptions;
}

// The reason is returned when --wine is given, since a non-empty string means "not met";
// windowsBuild is the mirror image, so exactly one of the two lets a case run.
std::string linuxBuild(const char* reason)
{
    return given().wine ? reason : "";
}
std::string windowsBuild(const char* reason)
{
    return given().wine ? "" : reason;
}

// Why the FUSE file system `program` (with its Debian package's reason) cannot
// be mounted here, or "".
std::string whyNoFuseMount(const char* program, const char* notInstalled)
{
    // The two tests that need no child process come first, and the shell is started only when both
    // pass.
    if (geteuid() != 0)
        return "mounting needs root";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "no usable /dev/fuse on this machine";
    if (shell(std::string("command -v ") + program) != 0)
        return notInstalled;
    return "";
}

} // namespace

// A lambda without captures converts to the plain function pointer that Prerequisite holds.
// Defining the object only stores that pointer; the options are read when whyNot() calls it, so
// these definitions may precede option parsing.
const Prerequisite kLinuxControlNames{[]() -> std::string {
    return linuxBuild("Windows file names cannot hold control characters, and Wine passes a "
                      "name that is not UTF-8 with U+FFFD for what is not");
}};
const Prerequisite kLinuxHeldName{[]() -> std::string {
    return linuxBuild("Wine cannot keep a Linux process from renaming a file it holds open");
}};
const Prerequisite kLinuxRecords{
    []() -> std::string { return linuxBuild("the Linux build's reading of records"); }};
const Prerequisite kLinuxStatus{
    []() -> std::string { return linuxBuild("the Linux build's reading of the status"); }};
const Prerequisite kLinuxStatusCalls{
    []() -> std::string { return linuxBuild("the Linux build's status calls"); }};
const Prerequisite kLinuxOutput{
    []() -> std::string { return linuxBuild("the Linux build's output"); }};
const Prerequisite kLinuxAsNobody{
    []() -> std::string { return linuxBuild("runs the Linux build as another user"); }};
const Prerequisite kLinuxShareRecords{[]() -> std::string {
    return linuxBuild("Wine keeps only HIDDEN and SYSTEM of the plain form, and ignores the "
                      "binary form");
}};
const Prerequisite kLinuxNtfsRecords{[]() -> std::string {
    return linuxBuild("Wine shows a file on an NTFS volume as it shows any Linux file");
}};

const Prerequisite kWineNames{[]() -> std::string {
    return windowsBuild("the Linux build opens and reports them "
                        "(Arguments.ControlCharactersAndRawC1BytesShowAsQuestionMarks)");
}};
const Prerequisite kWineConsole{[]() -> std::string {
    return windowsBuild("the Linux build writes the name's bytes, whatever the terminal");
}};
const Prerequisite kWineShareRecords{
    []() -> std::string { return windowsBuild("Wine's reading"); }};

const Prerequisite kLinuxTool{[]() -> std::string {
    return given().wine && !given().linuxTool.empty() ? "" : "needs --wine and --linux-tool";
}};
// This and kReferenceWindowsBuild split on --wine, so one run meets at most one of them, and
// neither without --reference-tool.
const Prerequisite kReferenceBuild{[]() -> std::string {
    return !given().referenceTool.empty() && !given().wine
               ? ""
               : "needs --reference-tool, without --wine";
}};
const Prerequisite kReferenceWindowsBuild{[]() -> std::string {
    return !given().referenceTool.empty() && given().wine
               ? ""
               : "needs --wine and --reference-tool (the reference build's quorvane.exe)";
}};
const Prerequisite kFailingQuery{[]() -> std::string {
    return given().failingQuery.empty() ? "no --failing-query build given" : "";
}};
const Prerequisite kStatusProbe{[]() -> std::string {
    return given().statusProbe.empty() ? "no --status-probe given, to tell what the C library does"
                                       : "";
}};
const Prerequisite kNativeByteOrder{[]() -> std::string {
    return given().otherByteOrder
               ? "ntfs-3g runs on this machine's CPU and hands out its byte order, which is not "
                 "the tool's under qemu-user (the unit table reads values in the tool's own order)"
               : "";
}};

// A null pointer means a tracer can be used. It has to become "" here, as a std::string must not
// be built from null.
const Prerequisite kTracer{[]() -> std::string {
    const char* why = harness::whyNoTracer();
    return std::string(why != nullptr ? why : "");
}};
const Prerequisite kRootForNobody{[]() -> std::string {
    return geteuid() == 0 ? ""
                          : "runs the tool as nobody, and changes a file of root's: needs root";
}};
// Without root this counts as met, because the question does not arise; a case that runs the tool
// as nobody names kRootForNobody as well.
const Prerequisite kNobodyReaches{[]() -> std::string {
    return geteuid() == 0 ? harness::whyOthersCannotReach(harness::temporaryFolder()) : "";
}};
const Prerequisite kWithoutProc{[]() -> std::string {
    if (given().wine)
        return "the Linux build's reading of records";
    if (geteuid() != 0)
        return "covering /proc in a mount namespace of its own needs root";
    if (given().sanitized)
        return "AddressSanitizer itself needs /proc";
    return "";
}};
const Prerequisite kLoopMount{[]() -> std::string {
    if (geteuid() != 0)
        return "mounting needs root";
    if (access("/dev/loop-control", R_OK | W_OK) != 0)
        return "no loop devices on this machine";
    if (shell("command -v mkfs.ext4") != 0)
        return "mkfs.ext4 (Debian package e2fsprogs) is not installed";
    return "";
}};
const Prerequisite kBindfs{[]() -> std::string {
    return whyNoFuseMount("bindfs", "bindfs (Debian package bindfs) is not installed");
}};
const Prerequisite kNtfs3g{[]() -> std::string {
    return whyNoFuseMount("ntfs-3g", "ntfs-3g (Debian package ntfs-3g) is not installed");
}};
const Prerequisite kOverlay{[]() -> std::string {
    if (geteuid() != 0)
        return "mounting needs root";
    // modprobe runs only when the kernel does not list overlay yet, so asking may load the module.
    // The reason is given only if both commands fail.
    if (shell("grep -qw overlay /proc/filesystems || modprobe overlay") != 0)
        return "this machine's kernel has no overlay file system";
    return "";
}};
// Times outside 1901..2446 need a folder of tmpfs: a chroot's /dev/shm may be
// the host's devtmpfs, or read-only, or absent.
const Prerequisite kShm{[]() -> std::string {
    if (!harness::isTmpfs("/dev/shm"))
        return "needs tmpfs at /dev/shm for times outside 1901..2446";
    if (access("/dev/shm", W_OK) != 0)
        return "/dev/shm cannot be written here";
    return "";
}};

// Only a zone with a slash and no digit is looked up as a file. Europe/Berlin is; CET-1CEST has no
// slash, and CET-1CEST,M3.5.0/2,M10.5.0/3 has slashes but also digits, so both return "". Unlike a
// Prerequisite's answer, this one is worked out again at each call.
std::string whyNoZoneFile(const char* zone)
{
    if (std::strchr(zone, '/') == nullptr || std::strpbrk(zone, "0123456789") != nullptr)
        return "";
    // An empty TZDIR counts as unset. With TZDIR=/opt/zones, Europe/Berlin is sought at
    // /opt/zones/Europe/Berlin, otherwise under /usr/share/zoneinfo.
    const char* folder = std::getenv("TZDIR");
    const std::string file =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        zone;
    if (access(file.c_str(), R_OK) == 0)
        return "";
    return "no zone file " + file + " (tzdata is not installed)";
}

} // namespace table
