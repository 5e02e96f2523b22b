#include "dos_attrib.h"

#include <cstring>

namespace {

constexpr std::uint32_t kValidAttributes = 0x01;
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
    // A NUL-terminated string; false when it has no NUL.
    void string()
    {
        const void* nul =
            offset_ < size_ ? std::memchr(data_ + offset_, 0, size_ - offset_) : nullptr;
        if (nul == nullptr) {
            ok_ = false;
            return;
        }
        offset_ = static_cast<const unsigned char*>(nul) - data_ + 1;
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

// "0x" and hex digits whose value fits 32 bits: the plain form.
bool parseHexText(const unsigned char* text, std::size_t length, DWORD* word)
{
    if (length < 3 || text[0] != '0' || text[1] != 'x')
        return false;
    DWORD value = 0;
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (value > 0x0FFFFFFF)
            return false;
        value = value << 4 | digit;
    }
    *word = value;
    return true;
}

StoredDosInfo parseBinary(Reader& in)
{
    in.string(); // the hex text ahead of the binary form: the body's word wins
    in.alignTo(2);
    const std::uint16_t version = in.u16();
    const std::uint16_t tag = in.u16();
    in.alignTo(4);
    if (!in.ok() || tag != version)
        return {};

    std::uint32_t validFlags = kValidAttributes | kValidCreationTime;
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
        in.string();
        validFlags = kValidAttributes; // its create_time is never used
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
    info.hasAttributes = (validFlags & kValidAttributes) != 0;
    info.attributes = info.hasAttributes ? attributes : 0;
    info.hasCreationTime = (validFlags & kValidCreationTime) != 0 && creationTime != 0;
    info.creationTime = info.hasCreationTime ? creationTime : 0;
    return info;
}

} // namespace

StoredDosInfo parseDosAttrib(const unsigned char* value, std::size_t size)
{
    if (value == nullptr || size == 0 || size > kDosAttribMaxSize)
        return {};
    const void* nul = std::memchr(value, 0, size);
    const std::size_t textLength =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - value)
                       : size;
    if (textLength + 1 >= size) { // the text is the whole value: the plain form
        StoredDosInfo info;
        info.hasAttributes = parseHexText(value, textLength, &info.attributes);
        return info;
    }
    Reader in(value, size);
    return parseBinary(in);
}
