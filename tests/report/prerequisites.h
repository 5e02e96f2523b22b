// What a case of the report table needs in order to run here: root, a
// tracer, a FUSE driver, the Windows build under Wine or the Linux build, a
// reference build, ... Each is a named prerequisite, found out apart from the
// tool the first time a case asks for it, with the reason a case that needs
// it skips for: they are all defined, with their reasons, in
// prerequisites.cpp.
//
// A case names what it needs at its head:
//
//     TEST(Open, Something)
//     {
//         NEED(kLinuxRecords, kTracer);
//
// and is skipped with the first unmet one's reason. A case that runs in
// parts asks `have` or `whyNot` for a part's, and names the parts it left out
// when it ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace table {

class Prerequisite {
public:
    // Why the prerequisite is not met here, or "" where it is.
    using Check = std::string (*)();
    constexpr explicit Prerequisite(Check check) : check_(check) {}

    // The check's answer, found the first time it is asked, then kept.
    const std::string& whyNot() const;

private:
    Check check_;
};

using Prerequisites = std::initializer_list<std::reference_wrapper<const Prerequisite>>;

// The reason of the first of `needed` that is not met here, or "".
std::string whyNot(Prerequisites needed);
inline bool have(const Prerequisite& needed)
{
    return needed.whyNot().empty();
}

// A case tests the Linux build (no --wine) where Wine does otherwise; each
// says what of it.
extern const Prerequisite kLinuxControlNames; // names with control characters
extern const Prerequisite kLinuxHeldName;     // a held file's name, which nothing renames
extern const Prerequisite kLinuxRecords;      // its reading of records
extern const Prerequisite kLinuxStatus;       // its reading of the status
extern const Prerequisite kLinuxStatusCalls;  // its status calls
extern const Prerequisite kLinuxOutput;       // its output
extern const Prerequisite kLinuxAsNobody;     // it runs as another user
extern const Prerequisite kLinuxShareRecords; // its reading of a share's records
extern const Prerequisite kLinuxNtfsRecords;  // its reading of an NTFS volume's records

// A case tests the Windows build (--wine); each says what of it.
extern const Prerequisite kWineNames;        // names Windows forbids or Wine cannot pass
extern const Prerequisite kWineConsole;      // a console's characters
extern const Prerequisite kWineShareRecords; // Wine's reading of a share's records

// The builds to compare with, and the tool's helpers, as the options name them.
extern const Prerequisite kLinuxTool;             // --wine and --linux-tool
extern const Prerequisite kReferenceBuild;        // --reference-tool, no --wine
extern const Prerequisite kReferenceWindowsBuild; // --wine and --reference-tool
extern const Prerequisite kFailingQuery;          // --failing-query
extern const Prerequisite kStatusProbe;           // --status-probe
extern const Prerequisite kNativeByteOrder;       // no --other-byte-order

// What the machine offers.
extern const Prerequisite kTracer;        // strace, and ptrace not refused
extern const Prerequisite kRootForNobody; // root, to run the tool as nobody on root's file
extern const Prerequisite kNobodyReaches; // where root: nobody reaches the temporary folder
extern const Prerequisite kWithoutProc;   // root, to cover /proc (and no sanitizer)
extern const Prerequisite kLoopMount;     // root, loop devices and mkfs.ext4
extern const Prerequisite kBindfs;        // root, /dev/fuse and bindfs
extern const Prerequisite kNtfs3g;        // root, /dev/fuse and ntfs-3g
extern const Prerequisite kOverlay;       // root and the overlay file system
extern const Prerequisite kShm;           // a writable tmpfs at /dev/shm

// A part of a case about the zone's history: why the file of the zone
// named (Area/City) is missing here (tzdata is not installed), or "". A
// POSIX TZ string needs none.
std::string whyNoZoneFile(const char* zone);

} // namespace table

// Skips the case, with the reason, unless every prerequisite named is met.
#define NEED(...)                                                                                  \
    do {                                                                                           \
        if (const std::string whyNot_ = ::table::whyNot({__VA_ARGS__}); !whyNot_.empty())          \
            GTEST_SKIP() << whyNot_;                                                               \
    } while (false)
