// The attribute word and creation time that a Windows client of a file share
// stored for a file, in the extended attribute user.DOSATTRIB.
//
// The value is either the plain hex text "0x20" (with or without its NUL), or
// little-endian NDR: a NUL-terminated hex string, padding to an even offset, a
// uint16 version, a uint16 union tag equal to it, padding to a multiple of 4,
// and the body of that version (1 to 5). 64-bit fields are 4-aligned only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// Servers read at most this much of the value; a longer one is not used.
constexpr std::size_t kDosAttribMaxSize = 256;

constexpr char kDosAttribName[] = "user.DOSATTRIB";

struct StoredDosInfo {
    bool hasAttributes = false;
    DWORD attributes = 0;
    bool hasCreationTime = false;
    std::uint64_t creationTime = 0; // FILETIME ticks, as stored
};

// Parses `size` bytes of a user.DOSATTRIB value. A value that is empty,
// garbage, of an unknown version, whose tag differs from its version, or too
// short for its version gives a StoredDosInfo with nothing in it: the file is
// then taken to have no stored attributes. Otherwise:
//   attributes    the plain form's word; version 1 and 2's; versions 3 to 5's
//                 when valid_flags has 0x01
//   creationTime  version 1's when non-zero; versions 3 to 5's when
//                 valid_flags has 0x10 and it is non-zero; never version 2's
StoredDosInfo parseDosAttrib(const unsigned char* value, std::size_t size);
