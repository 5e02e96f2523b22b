// The report: banner, the named file's attribute word and its three times.
//
// The report's lines are also its error messages, and the exit status is 0
// on every path: callers read the lines.

#include <charconv>
#include <cstring>
#include <limits>

#include "fileinfo/file_query.h"
#include "fileinfo/shown_path.h"
#include "fileinfo/time_stamp.h"
#include "platform/output.h"

namespace {

// Adjacent literals are joined at compile time, so QUORVANE_VERSION has to expand to a string
// literal, not a number.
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

void writeString(const char* text)
{
    writeText(text, std::strlen(text));
}

void printLine(const char* text)
{
    writeString(text);
    endLine();
}

// The path as the report shows it: shown_path.h.
void printPathLine(const char* path)
{
    writeString(kReading);
    // Each round prints one stretch and jumps to its rest. For "a", tab, "b" the first round
    // writes "a" and "?", the second writes "b" and stops at the NUL.
    for (const char* p = path; *p != '\0';) {
        const ShownStretch stretch = shownStretch(p);
        writeText(p, stretch.kept);
        if (stretch.masked)
            writeText("?", 1);
        p = stretch.rest;
    }
    endLine();
}

void printAttributesLine(DWORD word)
{
    // digits10 is 9 for a 32-bit DWORD, but 4294967295 has 10 digits; the 2 adds room for that
    // digit and the NUL. to_chars writes no NUL itself, so it is given one byte less than the
    // array holds.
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

    // Failure is INVALID_HANDLE_VALUE, not null, so a null test would miss it.
    HANDLE file = openForAttributes(path);
    if (file == INVALID_HANDLE_VALUE) {
        printLine(kNotFound);
        return 0;
    }
    // This has to run before closeFile: the open handle is what ties the path to the file whose
    // times are read below. A failed query does not end the report; its word prints as 4294967295.
    printAttributesLine(queryAttributes(path));
    printLine(kTimesHeader);

    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    const bool haveTimes = readFileTimes(file, &creation, &lastAccess, &lastWrite);
    // Closing comes before the result is tested, so the handle is released on both paths. The
    // times are already copied into the locals.
    closeFile(file);
    if (!haveTimes)
        return 0;

    printTimeLine(kCreated, creation);
    // The last write is printed before the last access, the reverse of readFileTimes' parameter
    // order; both are FILETIME, so the compiler would not notice a swap.
    printTimeLine(kModified, lastWrite);
    printTimeLine(kLastAccess, lastAccess);
    return 0;
}
