// The path as the report's path line shows it: the bytes as given, but each
// character that could forge a report line or drive the terminal shows as one
// '?': a control character (0x01-0x1F, 0x7F), a C1 control (U+0080-U+009F:
// NEL and the 8-bit CSI among them), a byte 0x80-0x9F that is part of no
// UTF-8 character (a terminal in an 8-bit mode takes it as that control), and
// U+2028 and U+2029, which line-splitting readers take as line ends. Every
// other character, and every other byte, valid UTF-8 or not, is shown as it
// is.
#pragma once

#include <cstddef>

// One stretch of the shown path: the first `kept` bytes shown as they are,
// then, where `masked`, one '?' in place of the character after them. The
// next stretch starts at `rest`; the last ends at the path's NUL, where
// `rest` points then.
struct ShownStretch {
    std::size_t kept;
    bool masked;
    const char* rest;
};

// The first stretch of the shown `path`, a NUL-terminated name.
ShownStretch shownStretch(const char* path);
