// The report's lines on POSIX: the bytes as given, each line ended by "\n"
// and written whole as soon as it ends.
//
// Whoever holds the other end of standard output decides how it behaves: a
// pipe another program has made non-blocking answers EAGAIN while it is full,
// a signal can interrupt a write, and a write can take only part of a line.
// None of these loses a byte: the line is written until it is all out, in
// one write where nothing interrupts it. Only
// an error that will not go away (no reader, no space, a bad descriptor, an
// I/O error) gives the line up; the report goes on, and its exit status does
// not depend on it.

#include "../output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// The line being made. Each line leaves in one write, so that readers
// appending to one file get whole lines: most fit here; a longer one (the
// path line, whose path is one command-line argument, up to MAX_ARG_STRLEN:
// 32 pages) is given room for itself on the heap, so that a run's address
// space holds no buffer it does not need (under a tight address-space limit
// the C library needs that room to load the zone). Where there is no room
// for it, the line leaves in parts, in order.
char gShort[4096];
char* gLine = gShort;
std::size_t gCapacity = sizeof gShort;
std::size_t gLength = 0;

// Room for `size` bytes of the line, where memory allows.
void makeRoom(std::size_t size)
{
    std::size_t capacity = gCapacity;
    while (capacity < size)
        capacity *= 2;
    // The C library's, not new or a container's: the program needs no C++
    // run-time library, and it lives until the process ends.
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
    void* room = gLine == gShort ? std::malloc(capacity) : std::realloc(gLine, capacity);
    if (room == nullptr)
        return;
    if (gLine == gShort)
        std::memcpy(room, gShort, gLength);
    gLine = static_cast<char*>(room);
    gCapacity = capacity;
}

// How long to pause before asking poll again when it could not wait at all.
constexpr int kPollRetryMs = 10;

// Waits until standard output can take more. A poll that fails for a while
// (a signal, or no memory for its table now) is asked again, after a pause
// where it did not wait; false only when standard output cannot be waited on.
bool waitUntilWritable()
{
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    while (poll(&out, 1, -1) < 0) {
        if (errno == EAGAIN || errno == ENOMEM)
            poll(nullptr, 0, kPollRetryMs); // a table of no descriptors needs no memory
        else if (errno != EINTR)
            return false;
    }
    return true;
}

void writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilWritable())
                return;
        } else {
            return; // EPIPE, ENOSPC, EBADF, EIO and the like
        }
    }
}

void flushLine()
{
    writeAll(gLine, gLength);
    gLength = 0;
}

} // namespace

// The line always leaves room for its end.
void writeText(const char* text, std::size_t length)
{
    if (gLength + length + 1 > gCapacity)
        makeRoom(gLength + length + 1);
    while (length > 0) {
        const std::size_t part = std::min(length, gCapacity - 1 - gLength);
        std::memcpy(gLine + gLength, text, part);
        gLength += part;
        text += part;
        length -= part;
        if (length > 0)
            flushLine();
    }
}

void endLine()
{
    gLine[gLength++] = '\n';
    flushLine();
}
