// How a Unix file's type, mode and name become a Windows attribute word.
#pragma once

#include <sys/types.h>

#include "kernel32.h"

// The attribute word of a file of the given st_mode, named by `path` as the
// caller gave it:
//   ARCHIVE        a regular file (Windows sets it on creation and every change)
//   REPARSE_POINT  a FIFO, socket or device, instead of ARCHIVE
//   DIRECTORY      a directory
//   READONLY       no write permission bit (owner, group or other) is set
//   HIDDEN         the last component of `path` starts with '.', not "." or ".."
//   NORMAL         only when no other bit is set
DWORD attributeWord(mode_t mode, const char* path);

// The attribute word from one that a Windows client stored for the file:
// READONLY, HIDDEN, SYSTEM, DIRECTORY, ARCHIVE, SPARSE_FILE, REPARSE_POINT and
// OFFLINE are kept (NORMAL, TEMPORARY and the rest dropped), HIDDEN is added
// as for attributeWord, and NORMAL stands for a word that ends up empty.
DWORD storedAttributeWord(DWORD stored, const char* path);

// The attribute word from the one an NTFS volume records for the file, or a
// Windows share's server sends, as Windows shows it: every documented bit
// (READONLY 0x1 up to RECALL_ON_DATA_ACCESS 0x400000) as recorded, the
// driver's own bits above dropped, NORMAL for an empty word. No HIDDEN for a
// dot name: Windows hides what the record says.
DWORD volumeAttributeWord(DWORD recorded);

// True when the last component of `path` (trailing slashes ignored) starts
// with '.' and is neither "." nor "..".
bool isDotName(const char* path);
