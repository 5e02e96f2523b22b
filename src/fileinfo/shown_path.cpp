#include "shown_path.h"

namespace {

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
// that is part of none, and whether it shows as one '?'.
struct Piece {
    std::size_t length;
    bool masked;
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

} // namespace

ShownStretch shownStretch(const char* path)
{
    const char* p = path;
    while (*p != '\0') {
        const Piece piece = pieceAt(p);
        if (piece.masked)
            return {static_cast<std::size_t>(p - path), true, p + piece.length};
        p += piece.length;
    }
    return {static_cast<std::size_t>(p - path), false, p};
}
