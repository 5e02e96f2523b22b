/*
 * Each helper forwards to one platform call and keeps no state: the handle links opening, reading
 * times and closing, while the attribute query goes by path.
 */
#include "file_query.h"

HANDLE openForAttributes(const char* path)
{
    return CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD queryAttributes(const char* path)
{
    return GetFileAttributesA(path);
}

bool readFileTimes(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    return GetFileTime(file, creation, lastAccess, lastWrite) != 0;
}

void closeFile(HANDLE file)
{
    CloseHandle(file);
}
