// The path line's rule, name by name: which bytes show as they are and which
// characters show as one '?', at the edges of each range and where a broken
// UTF-8 sequence meets a control character.

#include <string>

#include <gtest/gtest.h>

#include "fileinfo/shown_path.h"

namespace {

// Rebuilds the text a path line shows by calling shownStretch until the terminating null, joining
// each stretch's kept bytes and adding a '?' where it was masked. The test below compares that
// text with the one written out for each path, so it checks the joined result and not how the path
// was cut into stretches.
std::string shown(const std::string& path)
{
    std::string text;
    // The loop ends only if every stretch moves p forward and none steps over the terminating
    // null.
    for (const char* p = path.c_str(); *p != '\0';) {
        const ShownStretch stretch = shownStretch(p);
        // Nothing is kept where a masked character comes first: "\x1b[31mred" must give
        // "?[31mred".
        text.append(p, stretch.kept);
        // One '?' stands for the whole character, however many bytes it has: the three of U+2028
        // give one.
        if (stretch.masked)
            text += '?';
        p = stretch.rest;
    }
    return text;
}

// Bytes that form no valid character are judged singly: 0x80-0x9F are masked, higher ones kept, so
// the surrogate ED A0 80 gives ED A0 and one '?'.
TEST(ShownPath, ControlsAndLineEndsShowAsOneQuestionMarkEach)
{
    struct Case {
        const char* what;
        std::string path;
        std::string text;
    };
    // Literals are split after a hex escape because it takes in every hex digit that follows:
    // "\x01b" would be the single byte 0x1B.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "folder/name.txt", "folder/name.txt"},
        {"space and tilde, the ends of the printable range", " ~", " ~"},
        {"C0 controls at both ends, and DEL",
         "a\x01"
         "b\x1f"
         "c\x7f"
         "d",
         "a?b?c?d"},
        {"a line end and a carriage return", "x\nAtributes:0\r", "x?Atributes:0?"},
        {"an escape sequence keeps its text", "\x1b[31mred\x1b]0;title\x07", "?[31mred?]0;title?"},
        {"C1 controls as UTF-8, each one '?'",
         "\xc2\x80"
         "a\xc2\x85"
         "b\xc2\x9b"
         "c\xc2\x9f",
         "?a?b?c?"},
        {"the first character past C1", "\xc2\xa0", "\xc2\xa0"},
        {"U+2028 and U+2029",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a?b?"},
        {"their neighbours U+2027 and U+202A", "\xe2\x80\xa7\xe2\x80\xaa",
         "\xe2\x80\xa7\xe2\x80\xaa"},
        {"U+1028 and U+3029: their last two bytes after another lead", "\xe1\x80\xa8\xe3\x80\xa9",
         "\xe1\x80\xa8\xe3\x80\xa9"},
        {"characters holding bytes 0x80-0x9F",
         "\xe2\x80\x9c"
         "q\xe2\x80\x9d",
         "\xe2\x80\x9c"
         "q\xe2\x80\x9d"},
        {"4 bytes up to U+10FFFF", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
         "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {"lone bytes 0x80-0x9F",
         "\x80"
         "a\x9b"
         "b\x9f",
         "?a?b?"},
        {"lone bytes 0xA0-0xFF as they are", "\xa0\xc0\xfe\xff", "\xa0\xc0\xfe\xff"},
        {"an overlong form: its lead as it is, its 0x80 masked", "\xc0\x80", "\xc0?"},
        {"an overlong 3-byte form", "\xe0\x9f\x80", "\xe0??"},
        {"a surrogate", "\xed\xa0\x80", "\xed\xa0?"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4???"},
        {"a lead at the end", "name\xc2", "name\xc2"},
        {"a cut sequence does not hide the control after it",
         "\xe2\x80\n"
         "x",
         "\xe2??x"},
        {"a 2-byte lead before a line end", "\xc2\n", "\xc2?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.path), c.text) << c.what;
}

} // namespace
