// The whole report, run as a user runs it: the built binary, real files with
// times set to the nanosecond, fixed zones that are not UTC.
//
//   report_test --tool PATH [--failing-query PATH] [--sanitized]
//       [--reference-tool PATH] [--other-byte-order]
//       [--emulator COMMAND] [--wine [--wine-loader COMMAND] [--linux-tool PATH]]
//
// With --wine, PATH is quorvane.exe and runs under Wine (`wine`, or the
// --wine-loader given), and --linux-tool names the Linux build to compare it
// with. A build for another architecture
// runs under qemu-user (--emulator "qemu-ARCH -L ROOT"), with --reference-tool naming this
// machine's build to compare it with, and --other-byte-order where its
// CPU's byte order is not this machine's. The expectations
// differ only where the platform does, and each difference is named where it
// is made (see `Platform`).
//
// The cases are in report/, a file for each area (names.cpp, open.cpp,
// races.cpp, fuse.cpp, ...), and what several areas share in report/table.h.
// What a case needs in order to run here (root, strace, a FUSE driver, the
// Windows build, a reference build, ...) it names at its head, and it is
// skipped with that prerequisite's reason: report/prerequisites.h names them
// all, and prerequisites.cpp finds them out.

#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!harness::parseOptions(argc, argv))
        return 2;
    harness::listSkipsAtTheEnd();
    return RUN_ALL_TESTS();
}
