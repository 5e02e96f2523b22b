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

// The length of the character at `p` when it could forge a report line or
// drive the terminal, else 0: a control character (0x01-0x1F, 0x7F), a C1
// control (U+0080-U+009F, NEL and the terminal's 8-bit CSI among them), or
// U+2028 or U+2029, which line-splitting readers take as line ends. The bytes
// of these in UTF-8 never occur inside another character, so the name needs
// no decoding: every other byte, valid UTF-8 or not, is part of the name.
std::size_t forgingLength(const char* p)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F)
        return 1;
    if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return 2;
    if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
        return 3;
    return 0;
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
        const std::size_t forging = forgingLength(p);
        if (forging == 0) {
            ++p;
            continue;
        }
        writeText(pending, static_cast<std::size_t>(p - pending));
        writeText("?", 1);
        p += forging;
        pending = p;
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
