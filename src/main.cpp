// The report: banner, the named file's attribute word and its three times.
//
// The report's lines are also its error messages, and the exit status is 0
// on every path: callers read the lines.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>

#include "fileinfo/file_query.h"
#include "fileinfo/time_stamp.h"
#include "platform/output.h"

namespace {

constexpr char kTitle[] = "Quorvane Version " QUORVANE_VERSION;
constexpr char kNotice[] = QUORVANE_COPYRIGHT;
constexpr char kSeparator[] = "---------------------------------------";
constexpr char kNoFile[] = "file not specified";
constexpr char kReading[] = "Reading attributes from: ";
constexpr char kNotFound[] = "file not found";
constexpr char kAttributes[] = "Atributes:";
constexpr char kTimesHeader[] = "Time atributes (day.month.year/hour.min.sec.milisec/weekday):";
constexpr char kCreated[] = "Created: ";
constexpr char kModified[] = "Modified: ";
constexpr char kLastAccess[] = "Last Access: ";

static_assert(sizeof kSeparator - 1 == 39, "the separator is 39 characters");

// The length of the UTF-8 character at `p` (1 to 4 bytes, as RFC 3629
// allows them: no overlong form, no surrogate, nothing past U+10FFFF), or 0
// where the bytes there are no such character. It stops at the terminating
// NUL, which is never part of one.
std::size_t utf8Length(const char* p)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned low = 0x80; // the range of the byte after the lead
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (byte(i) < low || byte(i) > high)
            return 0;
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<std::size_t>(length);
}

// The bytes at `p` as the path line shows them: one character, or one byte
// that is part of none, and whether it could forge a report line or drive
// the terminal, and so shows as one '?': a control character (0x01-0x1F,
// 0x7F), a C1 control (U+0080-U+009F: NEL and the 8-bit CSI among them), a
// byte 0x80-0x9F that is part of no character (a terminal in an 8-bit mode
// takes it as that control), and U+2028 and U+2029, which line-splitting
// readers take as line ends. Every other character, and every other byte,
// valid UTF-8 or not, is part of the name.
struct Piece {
    std::size_t length;
    bool forging;
};

Piece pieceAt(const char* p)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F)
        return {1, true};
    const std::size_t length = utf8Length(p);
    if (length == 0)
        return {1, byte(0) <= 0x9F};
    if (length == 2 && byte(0) == 0xC2 && byte(1) <= 0x9F)
        return {2, true};
    if (length == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
        return {3, true};
    return {length, false};
}

void writeString(const char* text)
{
    writeText(text, std::strlen(text));
}

void printLine(const char* text)
{
    writeString(text);
    endLine();
}

// The path as given, but each character that could forge a report line or
// drive the terminal shows as one '?'.
void printPathLine(const char* path)
{
    writeString(kReading);
    const char* pending = path; // the bytes not written yet
    for (const char* p = path; *p != '\0';) {
        const Piece piece = pieceAt(p);
        if (piece.forging) {
            writeText(pending, static_cast<std::size_t>(p - pending));
            writeText("?", 1);
            pending = p + piece.length;
        }
        p += piece.length;
    }
    writeString(pending);
    endLine();
}

void printAttributesLine(DWORD word)
{
    char number[std::numeric_limits<DWORD>::digits10 + 2];
    *std::to_chars(number, number + sizeof number - 1, word).ptr = '\0';
    writeString(kAttributes);
    printLine(number);
}

void printTimeLine(const char* label, const FILETIME& time)
{
    char text[kTimeStampSize];
    formatTimeStamp(time, text);
    writeString(label);
    printLine(text);
}

} // namespace

int main(int argc, char* argv[])
{
    printLine(kTitle);
    printLine(kNotice);
    printLine(kSeparator);
    if (argc < 2) {
        printLine(kNoFile);
        return 0;
    }
    const char* path = argv[1];
    printPathLine(path);

    HANDLE file = openForAttributes(path);
    if (file == INVALID_HANDLE_VALUE) {
        printLine(kNotFound);
        return 0;
    }
    printAttributesLine(queryAttributes(path));
    printLine(kTimesHeader);

    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    const bool haveTimes = readFileTimes(file, &creation, &lastAccess, &lastWrite);
    closeFile(file);
    if (!haveTimes)
        return 0;

    printTimeLine(kCreated, creation);
    printTimeLine(kModified, lastWrite);
    printTimeLine(kLastAccess, lastAccess);
    return 0;
}
