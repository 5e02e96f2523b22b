#include "dos_attrib.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::uint32_t kValidCreationTime = 0x10;

// A bounded little-endian reader; every read past the end fails it for good.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    void alignTo(std::size_t alignment)
    {
        offset_ = (offset_ + alignment - 1) / alignment * alignment;
    }
    void skip(std::size_t count) { take(count); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(take(2), 2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(take(4), 4)); }
    std::uint64_t u64() { return little(take(8), 8); }
    // Skips a NUL-terminated string; the reading fails (ok()) where it has no NUL.
    void skipString()
    {
        const unsigned char* const end = data_ + size_;
        const unsigned char* nul = offset_ < size_ ? std::find(data_ + offset_, end, 0) : end;
        if (nul == end) {
            ok_ = false;
            return;
        }
        offset_ = static_cast<std::size_t>(nul - data_) + 1;
    }
    bool ok() const { return ok_; }

private:
    const unsigned char* take(std::size_t count)
    {
        if (!ok_ || offset_ > size_ || size_ - offset_ < count) {
            ok_ = false;
            return nullptr;
        }
        const unsigned char* at = data_ + offset_;
        offset_ += count;
        return at;
    }
    static std::uint64_t little(const unsigned char* at, std::size_t count)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; at != nullptr && i < count; ++i)
            value |= std::uint64_t{at[i]} << (8 * i);
        return value;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

bool isHexDigit(char c)
{
    const char lower = static_cast<char>(c | 0x20);
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

// The plain form, read as the server reads it, with sscanf's "%x" (which is
// strtoul's): leading blanks skipped, a sign, "0x" or "0X" optional, hex
// digits up to the first character that is not one ("0x" alone reads as 0).
// A number wider than 64 bits is all ones, and the word is its low 32 bits,
// as a 64-bit server's "%x" gives it, on every CPU. False when no number can
// be read at all.
bool parseHexText(const unsigned char* text, std::size_t length, DWORD* word)
{
    const char* p = reinterpret_cast<const char*>(text);
    const char* const end = p + length;
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char* digits = p;
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2]))
        digits = p + 2; // "0x" counts as a prefix only with a digit after it
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(digits, end, value, 16);
    if (stop == digits)
        return false;
    if (error == std::errc::result_out_of_range)
        value = ~std::uint64_t{0}; // whatever the sign
    else if (negative)
        value = ~value + 1;
    *word = static_cast<DWORD>(value);
    return true;
}

StoredDosInfo parseBinary(Reader& in)
{
    in.skipString(); // the hex text ahead of the binary form: the body's word wins
    in.alignTo(2);
    const std::uint16_t version = in.u16();
    const std::uint16_t tag = in.u16();
    in.alignTo(4);
    if (!in.ok() || tag != version)
        return {};

    std::uint32_t validFlags = kValidCreationTime;
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
    switch (version) {
    case 1: // attrib, ea_size, size, alloc_size, create_time, change_time
        attributes = in.u32();
        in.skip(4 + 8 + 8);
        creationTime = in.u64();
        in.skip(8);
        break;
    case 2: // flags, attrib, ea_size, size, alloc_size, create, change, write, name
        in.skip(4);
        attributes = in.u32();
        in.skip(4 + 8 + 8 + 8 + 8 + 8);
        in.skipString();
        validFlags = 0; // its create_time is never used
        break;
    case 3: // valid_flags, attrib, ea_size, size, alloc_size, create_time, change_time
        validFlags = in.u32();
        attributes = in.u32();
        in.skip(4 + 8 + 8);
        creationTime = in.u64();
        in.skip(8);
        break;
    case 4: // valid_flags, attrib, itime, create_time
        validFlags = in.u32();
        attributes = in.u32();
        in.skip(8);
        creationTime = in.u64();
        break;
    case 5: // valid_flags, attrib, create_time
        validFlags = in.u32();
        attributes = in.u32();
        creationTime = in.u64();
        break;
    default:
        return {};
    }
    if (!in.ok())
        return {};

    StoredDosInfo info;
    info.hasAttributes = true; // the server uses the word whatever valid_flags says
    info.attributes = attributes;
    info.hasCreationTime = (validFlags & kValidCreationTime) != 0 && creationTime != 0;
    info.creationTime = info.hasCreationTime ? creationTime : 0;
    return info;
}

} // namespace

StoredDosInfo parseDosAttrib(const unsigned char* value, std::size_t size)
{
    if (value == nullptr || size == 0 || size > kDosAttribMaxSize)
        return {};
    const std::size_t textLength =
        static_cast<std::size_t>(std::find(value, value + size, 0) - value);
    if (textLength + 1 >= size) { // the text is the whole value: the plain form
        StoredDosInfo info;
        info.hasAttributes = parseHexText(value, textLength, &info.attributes);
        return info;
    }
    Reader in(value, size);
    return parseBinary(in);
}
