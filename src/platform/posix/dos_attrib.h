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

#include "kernel32.h"

// Servers read at most this much of the value; a longer one is not used.
constexpr std::size_t kDosAttribMaxSize = 256;

constexpr char kDosAttribName[] = "user.DOSATTRIB";

struct StoredDosInfo {
    bool hasAttributes = false;
    DWORD attributes = 0;
    bool hasCreationTime = false;
    std::uint64_t creationTime = 0; // FILETIME ticks, as stored
};

// Parses `size` bytes of a user.DOSATTRIB value as the server that wrote it
// reads it. A value that is empty, of an unknown version, whose tag differs
// from its version, too short for its version, or a plain form in which no
// number can be read gives a StoredDosInfo with nothing in it: the file is
// then taken to have no stored attributes. Otherwise:
//   attributes    the plain form's number, read like sscanf("%x") (blanks, a
//                 sign and "0x" optional, up to the first non-hex character,
//                 the low 32 bits); the word of every version, whatever
//                 valid_flags says
//   creationTime  version 1's when non-zero; versions 3 to 5's when
//                 valid_flags has 0x10 and it is non-zero; never version 2's
StoredDosInfo parseDosAttrib(const unsigned char* value, std::size_t size);
