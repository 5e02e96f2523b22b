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

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The line being made, as the pieces of one gathering write, so that readers
// appending to one file get whole lines. Text is copied while it fits in
// `gText`; past that (the path line, whose path is one command-line argument
// of up to 32 pages: MAX_ARG_STRLEN) each piece is the caller's own bytes,
// which last until the line ends, so the program holds no room for the
// longest line: under a tight address-space limit the C library needs that
// room to load the zone. A line of more pieces than one write takes leaves in
// parts, in order.
char gText[4096];
std::size_t gTextUsed = 0;
constexpr int kPieces = 1024; // what one writev takes on Linux (UIO_MAXIOV)
iovec gPieces[kPieces];
int gPieceCount = 0;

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

// Writes the pieces until they are all out, and forgets them.
void flushLine()
{
    iovec* piece = gPieces;
    int count = gPieceCount;
    gPieceCount = 0;
    gTextUsed = 0;
    while (count > 0) {
        const ssize_t written = writev(STDOUT_FILENO, piece, count);
        if (written > 0) {
            auto left = static_cast<std::size_t>(written);
            while (count > 0 && left >= piece->iov_len) {
                left -= piece->iov_len;
                ++piece;
                --count;
            }
            if (count > 0) {
                piece->iov_base = static_cast<char*>(piece->iov_base) + left;
                piece->iov_len -= left;
            }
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

// Adds bytes that last until the line ends, joined to the last piece where
// they follow it.
void addPiece(const char* text, std::size_t length)
{
    if (gPieceCount > 0) {
        iovec& last = gPieces[gPieceCount - 1];
        if (static_cast<const char*>(last.iov_base) + last.iov_len == text) {
            last.iov_len += length;
            return;
        }
    }
    if (gPieceCount == kPieces)
        flushLine();
    // writev's pieces are not const, but it only reads them.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    gPieces[gPieceCount++] = {const_cast<char*>(text), length};
}

} // namespace

// The line always leaves room for its end.
void writeText(const char* text, std::size_t length)
{
    if (length == 0)
        return;
    if (length < sizeof gText - gTextUsed) {
        char* copy = gText + gTextUsed;
        std::memcpy(copy, text, length);
        gTextUsed += length;
        addPiece(copy, length);
    } else {
        addPiece(text, length);
    }
}

void endLine()
{
    char* end = gText + gTextUsed;
    *end = '\n';
    ++gTextUsed;
    addPiece(end, 1);
    flushLine();
}
