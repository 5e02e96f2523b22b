// A file query whose attribute query and time read fail after a real open:
// the report must print the all-bits-set word and end after the times header.
// Linux cannot be made to fail these calls on an open file on demand.

#include "fileinfo/file_query.h"

HANDLE openForAttributes(const char* path)
{
    return CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD queryAttributes(const char* /*path*/)
{
    return INVALID_FILE_ATTRIBUTES;
}

bool readFileTimes(HANDLE /*file*/, FILETIME* /*creation*/, FILETIME* /*lastAccess*/,
                   FILETIME* /*lastWrite*/)
{
    return false;
}

void closeFile(HANDLE file)
{
    CloseHandle(file);
}
