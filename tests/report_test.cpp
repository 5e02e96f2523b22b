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

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "report/prerequisites.h"
#include "report/table.h"

namespace {

namespace fs = std::filesystem;
using namespace harness;
using namespace table;

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!harness::parseOptions(argc, argv))
        return 2;
    harness::listSkipsAtTheEnd();
    return RUN_ALL_TESTS();
}
