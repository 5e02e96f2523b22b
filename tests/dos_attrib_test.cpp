// user.DOSATTRIB values, built byte by byte: each version, both plain forms,
// every malformed kind, and what the stored word becomes.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attributes.h"
#include "dos_attrib.h"

namespace {

// A little-endian value under construction.
class Bytes {
public:
    Bytes& text(const std::string& s) // with its NUL
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        // Even an empty string adds this byte, so text("") is one NUL, as at the start of the
        // version 4 and 5 values below.
        bytes_.push_back(0);
        return *this;
    }
    // Adds no NUL, so a plain value built with it ends at its size alone, and a parser that looks
    // for a terminator would run past it.
    Bytes& raw(const std::string& s)
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the same bytes as zeros(); the separate name marks filler that brings the next field
    // to its offset, such as the one byte after the 5 bytes of "0x20" that puts the version at
    // offset 6.
    Bytes& pad(std::size_t count) { return zeros(count); }
    Bytes& zeros(std::size_t count)
    {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return little(v, 2); }
    Bytes& u32(std::uint32_t v) { return little(v, 4); }
    Bytes& u64(std::uint64_t v) { return little(v, 8); }
    // Cuts the value short from its end. The count must not exceed the current size: the
    // subtraction is unsigned and would wrap to a huge length.
    Bytes& drop(std::size_t count)
    {
        bytes_.resize(bytes_.size() - count);
        return *this;
    }
    // Refers to the builder's own storage, so the Bytes object must outlive the use of the result;
    // the loops below call it on objects that last for the whole pass.
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    // Shifting gives the lowest byte first whatever the byte order of the host: u16(5) appends 05
    // 00. The count is at most 8, so the largest shift is 56, within the 64-bit value.
    Bytes& little(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

// Its eight bytes all differ, so a read in the wrong byte order gives another number and fails the
// comparison.
constexpr std::uint64_t kCreated = 0x01C0F1A2B3C4D5E6; // some FILETIME in 2001

// Samba 4.17 on: empty text, version 5. 24 bytes.
Bytes version5(std::uint32_t flags, std::uint32_t attrib, std::uint64_t created)
{
    // The offsets are: NUL 0, filler 1, the two version numbers 2 and 4, filler 6, flags 8,
    // attributes 12, creation time 16, end 24. The chain works on a temporary, but the return
    // copies it before it is destroyed.
    return Bytes().text("").pad(1).u16(5).u16(5).pad(2).u32(flags).u32(attrib).u64(created);
}

// Samba 4.11 to 4.16: empty text, version 4.
Bytes version4(std::uint32_t flags, std::uint32_t attrib, std::uint64_t created)
{
    // The 8-byte 7 sits between the attributes and the creation time, which moves the latter to
    // offset 24 and the end to 32. A parser that used the version 5 layout here would return 7 as
    // the time.
    return Bytes().text("").pad(1).u16(4).u16(4).pad(2).u32(flags).u32(attrib).u64(7).u64(created);
}

// Samba 3.5 to 4.10: hex text "0x20" (5 bytes, so 1 byte of padding), version 3.
Bytes version3(std::uint32_t flags, std::uint32_t attrib, std::uint64_t created)
{
    // The creation time is at offset 40 of 56 bytes. The last field is one more than kCreated, so
    // a parser that takes it instead of the creation time gets a near but unequal value.
    return Bytes().text("0x20").pad(1).u16(3).u16(3).pad(2).u32(flags).u32(attrib).u32(0).u64(9)
        .u64(4096).u64(created).u64(kCreated + 1);
}

// Takes no flags: the field at offset 12, where version 3 has them, is fixed at 0, and the table
// still expects the attributes. A creation time is passed in so that the test can show it is
// ignored.
Bytes version2(std::uint32_t attrib, std::uint64_t created)
{
    // The value ends in a string, so dropping one byte removes just the NUL of "name"; the table
    // uses this to check that an unterminated name voids the whole value.
    return Bytes().text("0x20").pad(1).u16(2).u16(2).pad(2).u32(0).u32(attrib).u32(0).u64(9)
        .u64(4096).u64(created).u64(1).u64(2).text("name");
}

// This layout has no flags field, so the attributes come at offset 12, directly after the filler,
// and only a zero creation time can say that there is none.
Bytes version1(std::uint32_t attrib, std::uint64_t created)
{
    return Bytes().text("0x20").pad(1).u16(1).u16(1).pad(2).u32(attrib).u32(0).u64(9).u64(4096)
        .u64(created).u64(kCreated + 1);
}

// One row: a value and the complete result expected from it. Where a has-field is false the number
// beside it must be 0, because the loop compares the numbers in either case; a parser may not
// leave an ignored time behind.
struct Case {
    const char* what;
    Bytes value;
    bool hasAttributes;
    DWORD attributes;
    bool hasCreationTime;
    std::uint64_t creationTime;
};

// In versions 3 to 5 the rows turn on flag 0x10 for the creation time: 0x11 and 0x51 contain it,
// 0x01 and 0x0E do not. In version 5 a zero time counts as none even with the flag set.
TEST(ParseDosAttrib, Table)
{
    // Every byte is a hex digit, so the text would read as the plain number 0 if its length were
    // accepted; a result of nothing stored can therefore come only from the size limit.
    const std::vector<unsigned char> tooLong(kDosAttribMaxSize + 1, '0');
    // The wide and signed plain rows follow from unsigned 64-bit conversion cut to 32 bits: -0x21
    // becomes 0x100000000 - 0x21 = 0xFFFFFFDF, 0x123456789 keeps 0x23456789, and a number beyond
    // 64 bits saturates to all ones, with or without a minus sign.
    const Case cases[] = {
        // Versions.
        {"5, both valid", version5(0x11, 0x21, kCreated), true, 0x21, true, kCreated},
        {"5, attrib only", version5(0x01, 0x21, kCreated), true, 0x21, false, 0},
        // The word counts whatever valid_flags says; only the creation time looks at it.
        {"5, create time flag only", version5(0x10, 0x21, kCreated), true, 0x21, true, kCreated},
        {"5, neither flag", version5(0x0E, 0x21, kCreated), true, 0x21, false, 0},
        {"5, no flag at all", version5(0x00, 0x06, kCreated), true, 0x06, false, 0},
        {"5, zero create time", version5(0x11, 0x21, 0), true, 0x21, false, 0},
        {"5, create time with its top bit set", version5(0x11, 0x20, ~std::uint64_t{0}), true,
         0x20, true, ~std::uint64_t{0}},
        {"5, trailing bytes", version5(0x11, 0x21, kCreated).zeros(8), true, 0x21, true, kCreated},
        {"5, as long as servers read", version5(0x11, 0x21, kCreated).zeros(kDosAttribMaxSize - 24),
         true, 0x21, true, kCreated},
        {"4, both valid", version4(0x11, 0x22, kCreated), true, 0x22, true, kCreated},
        {"4, attrib only", version4(0x01, 0x22, kCreated), true, 0x22, false, 0},
        {"4, as ksmbd writes it", version4(0x51, 0x22, ~std::uint64_t{0}), true, 0x22, true,
         ~std::uint64_t{0}},
        {"4, no flag", version4(0x00, 0x22, kCreated), true, 0x22, false, 0},
        {"3, both valid", version3(0x11, 0x23, kCreated), true, 0x23, true, kCreated},
        {"3, create time not valid", version3(0x01, 0x23, kCreated), true, 0x23, false, 0},
        {"3, attrib not valid", version3(0x10, 0x23, kCreated), true, 0x23, true, kCreated},
        // Hex text of six bytes with its NUL: the version follows at once, and the
        // body without padding.
        {"3, text \"0x120\"", Bytes().text("0x120").u16(3).u16(3).pad(2).u32(0x11).u32(0x120)
             .u32(0).u64(9).u64(4096).u64(kCreated).u64(kCreated + 1), true, 0x120, true, kCreated},
        {"2, create time never used", version2(0x24, kCreated), true, 0x24, false, 0},
        {"1, create time when non-zero", version1(0x25, kCreated), true, 0x25, true, kCreated},
        {"1, zero create time", version1(0x25, 0), true, 0x25, false, 0},
        // Plain forms, read like sscanf("%x").
        {"plain without NUL", Bytes().raw("0x20"), true, 0x20, false, 0},
        {"plain with NUL", Bytes().text("0x22"), true, 0x22, false, 0},
        {"plain, capital digits", Bytes().raw("0x1A"), true, 0x1A, false, 0},
        {"plain, leading zeros", Bytes().raw("0x000000021"), true, 0x21, false, 0},
        {"plain, all 32 bits", Bytes().raw("0xFFFFFFFF"), true, 0xFFFFFFFF, false, 0},
        {"plain, capital X", Bytes().raw("0X21"), true, 0x21, false, 0},
        {"plain, leading blanks", Bytes().raw(" \t0x21"), true, 0x21, false, 0},
        {"plain, every other leading blank", Bytes().raw("\n\v\f\r0x21"), true, 0x21, false, 0},
        {"plain, no prefix", Bytes().raw("21"), true, 0x21, false, 0},
        {"plain, stops at the first non-hex character", Bytes().raw("0x21junk"), true, 0x21,
         false, 0},
        {"plain, stops at a blank", Bytes().raw("0x2 1"), true, 0x2, false, 0},
        {"plain, \"0x\" then no digit reads as 0", Bytes().raw("0xzz"), true, 0, false, 0},
        {"plain, \"0x\" alone", Bytes().raw("0x"), true, 0, false, 0},
        {"plain, a plus sign", Bytes().raw("+0x21"), true, 0x21, false, 0},
        {"plain, a minus sign", Bytes().raw("-0x21"), true, 0xFFFFFFDF, false, 0},
        {"plain, wider than 32 bits: the low 32", Bytes().raw("0x123456789"), true, 0x23456789,
         false, 0},
        {"plain, wider than 64 bits", Bytes().raw("0x1234567890ABCDEF1"), true, 0xFFFFFFFF,
         false, 0},
        {"plain, negative and wider than 64 bits", Bytes().raw("-0x1234567890ABCDEF1"), true,
         0xFFFFFFFF, false, 0},
        {"plain, \"0x\" then a sign", Bytes().raw("0x-1"), true, 0, false, 0},
        // Malformed: nothing stored.
        {"empty", Bytes(), false, 0, false, 0},
        {"a lone NUL", Bytes().text(""), false, 0, false, 0},
        {"plain, no number at all", Bytes().raw("zz"), false, 0, false, 0},
        {"plain, blanks only", Bytes().raw("   "), false, 0, false, 0},
        {"plain, a sign only", Bytes().raw("-"), false, 0, false, 0},
        {"plain, garbage", Bytes().raw("hello, world"), false, 0, false, 0},
        {"5, one byte short", version5(0x11, 0x21, kCreated).drop(1), false, 0, false, 0},
        {"5, header only", Bytes().text("").pad(1).u16(5).u16(5), false, 0, false, 0},
        {"4, one byte short", version4(0x11, 0x22, kCreated).drop(1), false, 0, false, 0},
        {"3, one byte short", version3(0x11, 0x23, kCreated).drop(1), false, 0, false, 0},
        {"2, name without its NUL", version2(0x24, kCreated).drop(1), false, 0, false, 0},
        {"1, one byte short", version1(0x25, kCreated).drop(1), false, 0, false, 0},
        {"tag differs from version", Bytes().text("").pad(1).u16(5).u16(4).pad(2).u32(0x11)
             .u32(0x21).u64(kCreated), false, 0, false, 0},
        {"version 6", Bytes().text("").pad(1).u16(6).u16(6).pad(2).u32(0x11).u32(0x21)
             .u64(kCreated).zeros(32), false, 0, false, 0},
        {"version 0", Bytes().text("").pad(1).u16(0).u16(0).pad(2).zeros(48), false, 0, false, 0},
        {"version 0xFFFF", Bytes().text("").pad(1).u16(0xFFFF).u16(0xFFFF).pad(2).zeros(48),
         false, 0, false, 0},
    };
    for (const Case& c : cases) {
        // For the empty row the size is 0 and data() may be null, so the parser has to check the
        // size before it reads a byte.
        const auto& bytes = c.value.bytes();
        const StoredDosInfo info = parseDosAttrib(bytes.data(), bytes.size());
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // text tells which one failed.
        EXPECT_EQ(info.hasAttributes, c.hasAttributes) << c.what;
        EXPECT_EQ(info.attributes, c.attributes) << c.what;
        EXPECT_EQ(info.hasCreationTime, c.hasCreationTime) << c.what;
        EXPECT_EQ(info.creationTime, c.creationTime) << c.what;
    }
    // Checks the builder itself: 1 + 1 + 2 + 2 + 2 + 4 + 4 + 8 = 24. The row that fills a value up
    // to kDosAttribMaxSize subtracts this 24, so a change to the layout must change both.
    EXPECT_EQ(version5(0x11, 0x21, kCreated).bytes().size(), 24u) << "today's value";

    const StoredDosInfo longer = parseDosAttrib(tooLong.data(), tooLong.size());
    EXPECT_FALSE(longer.hasAttributes || longer.hasCreationTime) << "longer than servers read";
}

// A value is read only within its size: every prefix of a good value parses
// without reading past it (AddressSanitizer checks the reads).
TEST(ParseDosAttrib, EveryPrefixStaysInBounds)
{
    for (const Bytes& value : {version1(0x25, kCreated), version2(0x24, kCreated),
                               version3(0x11, 0x23, kCreated), version4(0x11, 0x22, kCreated),
                               version5(0x11, 0x21, kCreated)}) {
        const auto& bytes = value.bytes();
        // Stops one short of the full size, since the complete value is valid and would break the
        // expectations below.
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            // The copy gives each prefix an allocation of its own size. With a pointer into the
            // full value, a read past the prefix would land on the bytes that follow and go
            // unnoticed.
            const std::vector<unsigned char> prefix(bytes.data(), bytes.data() + size);
            const StoredDosInfo info = parseDosAttrib(prefix.data(), prefix.size());
            // A short binary value never yields part of its body.
            EXPECT_FALSE(info.hasCreationTime) << size;
            // The first 5 bytes of versions 1 to 3 are the text "0x20" and its NUL, so a prefix
            // that short is itself a plain number: 3 bytes, "0x2", give the attributes 2. From 6
            // bytes on the value is a cut binary one and must give nothing.
            if (size > 5) {
                EXPECT_FALSE(info.hasAttributes) << size;
            }
        }
    }
}

struct WordCase {
    DWORD stored;
    // The dot rule looks at the last component: "dir/.profile" gains HIDDEN although the path does
    // not start with a dot.
    const char* path;
    DWORD expected;
};

// NORMAL may stand only alone, so it depends on what is left after dropping bits and adding
// HIDDEN: 0x100 for "file" leaves 0 and becomes 0x80, while 0x80 for ".profile" becomes 0x02, not
// 0x82. The all-ones row fixes the whole set of kept bits, so keeping another bit means changing
// its 0x1637.
TEST(StoredAttributeWord, KeptBitsNormalAndHidden)
{
    const WordCase cases[] = {
        {0x20, "file", 0x20},
        {0x21, "file", 0x21},
        {0x80, "file", 0x80},           // NORMAL dropped, then standing for nothing
        {0x100, "file", 0x80},          // TEMPORARY dropped
        {0x181, "file", 0x01},
        {0x0, "file", 0x80},
        {0xFFFFFFFF, "file", 0x1637},   // only the kept bits
        {0x1000, "file", 0x1000},       // OFFLINE
        {0x200, "file", 0x200},         // SPARSE_FILE
        {0x400, "file", 0x400},         // REPARSE_POINT
        {0x4, "file", 0x4},             // SYSTEM
        {0x20, ".profile", 0x22},       // HIDDEN still added for a dot name
        {0x80, ".profile", 0x02},
        {0x0, "dir/.profile", 0x02},
        {0x22, "visible", 0x22},        // a stored HIDDEN stays
    };
    // The message needs the path as well as the word, because 0x20, 0x80 and 0x0 each occur with
    // both a plain and a dot name.
    for (const WordCase& c : cases)
        EXPECT_EQ(storedAttributeWord(c.stored, c.path), c.expected)
            << std::hex << c.stored << " " << c.path;
}

} // namespace
