// The attribute word and the three time stamps of one named file.
//
// The calls are made in this order: openForAttributes, queryAttributes (while
// the file is open), readFileTimes, closeFile.
#pragma once

#include "../platform/platform.h"

// Opens the named file for attribute access only: its contents are never read
// or written. Returns INVALID_HANDLE_VALUE when it cannot be opened, for any
// reason: no such file, a directory, access refused, an empty or bad name.
HANDLE openForAttributes(const char* path);

// The file's FILE_ATTRIBUTE_* word, queried by path. INVALID_FILE_ATTRIBUTES
// (all bits set) when the query fails; the caller prints it like any other word.
DWORD queryAttributes(const char* path);

// The file's times in UTC, in the platform's order. False when they cannot be
// read; the three values are then not to be used.
bool readFileTimes(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// Releases the handle from openForAttributes.
void closeFile(HANDLE file);
