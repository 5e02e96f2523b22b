// The report's lines on Windows.
//
// Redirected to a file or a pipe, a line is its bytes, in the program's code
// page (UTF-8 where the manifest is honoured), ended by CR LF by the C
// run-time's text mode. On a console those bytes would be shown one by one,
// whatever its output code page, so there each line is converted to UTF-16
// and written whole with WriteConsoleW: a character is never split across
// writes, and the console's code page is left as it was.

#include "../output.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

// Room for the longest line: the path line, with a command line of at most
// 32767 UTF-16 units, each at most 3 bytes in the code page.
constexpr std::size_t kLineSize = 3 * 32768 + 64;

char gLine[kLineSize];
std::size_t gLineLength = 0;
wchar_t gWide[kLineSize + 2];

bool isConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

const bool gConsole = isConsole();

void writeConsoleLine(bool ended)
{
    int units = 0;
    if (gLineLength > 0)
        units = MultiByteToWideChar(CP_ACP, 0, gLine, static_cast<int>(gLineLength), gWide,
                                    static_cast<int>(kLineSize));
    gLineLength = 0;
    if (ended) {
        gWide[units++] = L'\r';
        gWide[units++] = L'\n';
    }
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), gWide, static_cast<DWORD>(units), &written,
                  nullptr);
}

} // namespace

void writeText(const char* text, std::size_t length)
{
    if (!gConsole) {
        std::fwrite(text, 1, length, stdout);
        return;
    }
    while (length > 0) {
        if (gLineLength == kLineSize)
            writeConsoleLine(false); // longer than any command line can make it
        const std::size_t part =
            length < kLineSize - gLineLength ? length : kLineSize - gLineLength;
        std::memcpy(gLine + gLineLength, text, part);
        gLineLength += part;
        text += part;
        length -= part;
    }
}

void endLine()
{
    if (!gConsole) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    writeConsoleLine(true);
}
