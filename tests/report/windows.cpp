// The report table: where the Windows build parts from the Linux build:
// names Windows forbids or Wine cannot pass, a console's characters and code
// page, and Wine's reading of user.DOSATTRIB.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../harness.h"
#include "prerequisites.h"
#include "table.h"

namespace {

namespace fs = std::filesystem;
using namespace harness;
using namespace table;

// Where the Windows build parts from the Linux build on names: Windows
// forbids some characters in a file name, so a Linux file whose name holds
// one cannot be opened; and Wine passes a byte of a name that starts no UTF-8
// character as U+FFFD (whether it then finds the Linux file depends on the
// name). (A name that ends in the lead byte of a longer character is read
// past its end by Wine, and is not used.)
TEST(Names, ThatWindowsForbidsOrWineCannotPassAreNotFound)
{
    NEED(kWineNames);
    const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    const std::pair<std::string, std::string> cases[] = {
        {"line\nfeed", "line?feed"},        {"escape\x1b[2J", "escape?[2J"},
        {"tab\tname", "tab?name"},          {"star*name", "star*name"},
        {"question?name", "question?name"}, {"quote\"name", "quote\"name"},
        {"less<name", "less<name"},
    };
    Folder folder;
    for (const auto& [name, shown] : cases) {
        const std::string file = folder.file(name);
        Invocation run;
        run.args = {file};
        run.locale = "C.UTF-8";
        EXPECT_EQ(reportOf(run), notFound(folder / shown)) << shown;
    }
    for (const char* name : {"raw\x85nel\xE9latin1", "bad\x85x\xE9y"}) {
        Invocation run;
        run.args = {folder.file(name)};
        run.locale = "C.UTF-8";
        const Lines lines = reportOf(run);
        ASSERT_GE(lines.size(), 5u) << name;
        std::string shown = name;
        for (const char* raw : {"\x85", "\xE9"})
            shown.replace(shown.find(raw), 1, kReplacement);
        EXPECT_EQ(lines[3], "Reading attributes from: " + folder / shown);
    }
}

// What a terminal shows of the console: Wine draws it with escape sequences
// (cursor show and hide, erase line), and the terminal's own line ends add CRs.
Lines screenLines(const std::string& out)
{
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !std::isalpha(static_cast<unsigned char>(out[i])))
                ++i;
        } else if (out[i] != '\r') {
            text += out[i];
        }
    }
    return linesOf(text, "\n");
}

// The program as a Windows older than 10 1903 runs it, which does not know
// the manifest's code page setting: the setting's value made one no Windows
// knows, the same length, in a copy.
void copyWithoutTheCodePageSetting(const std::string& program, const std::string& copy)
{
    std::ifstream in(program, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string setting = ">UTF-8</activeCodePage>";
    const std::size_t at = bytes.find(setting);
    ASSERT_NE(at, std::string::npos) << program << " asks for no code page";
    ASSERT_EQ(bytes.find(setting, at + 1), std::string::npos) << program;
    bytes.replace(at + 1, 5, "none!");
    std::ofstream(copy, std::ios::binary) << bytes;
}

// What a console of Wine's shows of `command` (sh's) run in `folder`: in a
// pseudo-terminal, made by script(1), Wine gives the program a console.
Lines consoleScreen(const std::string& folder, const std::string& command)
{
    Invocation run;
    run.tool = "script";
    run.native = true;
    run.locale = "C.UTF-8";
    run.cwd = folder;
    run.args = {"-qec", command, "/dev/null"};
    const Result result = runTool(run);
    EXPECT_FALSE(result.timedOut) << command.substr(0, 200);
    EXPECT_EQ(result.exitCode, 0) << command.substr(0, 200);
    return screenLines(result.out);
}

// On a console the name shows as its characters, and the console's code page
// is the same after the report as before: cmd's chcp shows the console's
// output code page before and after. Also where the program's
// ANSI code page (1252) is not the OEM one (437), on a Windows that does not
// know the manifest's setting (under Wine the manifest makes both 65001),
// for names that code page holds. At a console where cmd redirects standard
// output to a file, the file holds the report's bytes; where it redirects
// standard error, the report shows on the console.
TEST(Names, OnAConsoleShowAsTheirCharacters)
{
    NEED(kWineConsole);
    Folder folder;
    fs::copy_file(gOptions.tool, folder / "quorvane.exe");
    ASSERT_NO_FATAL_FAILURE(copyWithoutTheCodePageSetting(gOptions.tool, folder / "older.exe"));
    // A line of more bytes than characters, which still fits the console's width.
    std::string accents;
    for (int i = 0; i < 30; ++i)
        accents += "\xC3\xA9";
    const std::string longName = "long" + accents + ".txt";
    struct Run {
        std::string program;
        std::string name;
        std::string redirected; // cmd's redirection of one stream to a file, or empty
    };
    std::vector<Run> runs;
    for (const char* name : kWideNames)
        runs.push_back({"quorvane.exe", name, ""});
    runs.push_back({"quorvane.exe", longName, ""});
    runs.push_back({"older.exe", kWideNames[0], ""});
    runs.push_back({"older.exe", longName, ""});
    runs.push_back({"quorvane.exe", kWideNames[1], "> out.txt"});
    runs.push_back({"quorvane.exe", kWideNames[1], "2> err.txt"});
    for (const auto& [program, name, redirected] : runs) {
        std::string what = program;
        what.append(" ").append(name);
        if (!redirected.empty())
            what.append(" ").append(redirected);
        const std::string file = folder.file(name);
        setTimes(file, kWinterWrite, kSummerAccess);
        const Lines screen = consoleScreen(folder.path(), gOptions.wineLoader + " cmd /c 'chcp & " +
                                                              what + " & chcp'");
        const Lines report =
            fullReport(name, "32", creationText(file, kWinterWriteText, "Europe/Berlin"),
                       kWinterWriteText, kSummerAccessText);
        // Wine's console shows a character outside the basic plane (a UTF-16
        // surrogate pair) as two U+FFFD.
        Lines shown = report;
        const std::string astral = "\xF0\x9F\x93\x84";
        if (const std::size_t at = shown[3].find(astral); at != std::string::npos)
            shown[3].replace(at, astral.size(), "\xEF\xBF\xBD\xEF\xBF\xBD");
        const bool outputRedirected = redirected.rfind('>', 0) == 0;
        if (outputRedirected)
            shown.clear();
        ASSERT_EQ(screen.size(), shown.size() + 2)
            << what << ": " << testing::PrintToString(screen);
        EXPECT_EQ(screen.front().rfind("Active code page: ", 0), 0u) << screen.front();
        EXPECT_EQ(screen.back(), screen.front()) << what;
        EXPECT_EQ(Lines(screen.begin() + 1, screen.end() - 1), shown) << what;
        if (redirected.empty())
            continue;
        std::string bytes;
        for (const std::string& line : report)
            bytes += line + "\r\n";
        std::ifstream in(folder / redirected.substr(redirected.find(' ') + 1), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written, outputRedirected ? bytes : "") << what;
    }
    // The longest path line: a name of characters of three bytes each (one
    // column wide), as long as a command line of 32767 UTF-16 units leaves
    // room for beside the program's name. cmd takes no line that long, so
    // the program runs by itself; the console wraps the line at its width,
    // and its rows are joined again.
    std::string longest;
    for (int i = 0; i < 32500; ++i)
        longest += "\xE2\x82\xAC"; // U+20AC
    const Lines screen =
        consoleScreen(folder.path(), gOptions.wineLoader + " quorvane.exe " + longest);
    ASSERT_GE(screen.size(), 5u) << testing::PrintToString(screen).substr(0, 2000);
    EXPECT_EQ(Lines(screen.begin(), screen.begin() + 3), kBanner);
    EXPECT_EQ(screen.back(), "file not found");
    std::string rows;
    for (auto row = screen.begin() + 3; row != screen.end() - 1; ++row)
        rows += *row;
    const std::string pathLine = "Reading attributes from: " + longest;
    const std::size_t same =
        std::mismatch(rows.begin(), rows.end(), pathLine.begin(), pathLine.end()).first -
        rows.begin();
    EXPECT_TRUE(rows == pathLine) << "the path line's rows hold " << rows.size() << " bytes of its "
                                  << pathLine.size() << ", the first " << same
                                  << " the same, then: " << rows.substr(same, 30);
}

// Wine reads user.DOSATTRIB its own way: of the plain form it keeps HIDDEN
// and SYSTEM, on top of the word it gives any Linux file.
TEST(StoredAttributes, WineKeepsHiddenAndSystemOfThePlainForm)
{
    NEED(kWineShareRecords);
    Folder folder;
    const std::pair<const char*, const char*> cases[] = {
        {"0x21", "32"}, {"0x2F", "38"}, {"0x4", "36"}, {"0x80", "32"}};
    for (const auto& [value, word] : cases) {
        const std::string file = folder.file(std::string("plain-") + value);
        ASSERT_NO_FATAL_FAILURE(setDosAttrib(file, value));
        const Lines lines = report({file});
        ASSERT_GE(lines.size(), 5u) << value;
        EXPECT_EQ(lines[4], std::string("Atributes:") + word) << value;
    }
}

} // namespace
