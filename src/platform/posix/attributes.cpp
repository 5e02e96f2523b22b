/*
 * Three sources lead to an attribute word: a Unix mode, a word stored by a client, and a word
 * recorded by a volume. The first two finish in withNameRules, which applies the dot-name rule;
 * the third does not look at the name. On each route an empty result becomes NORMAL.
 */
#include "attributes.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// What every word gets last: HIDDEN for a dot name, and NORMAL for an empty word.
DWORD withNameRules(DWORD word, const char* path)
{
    // HIDDEN has to be added before the empty test, or a dot name with no other bit would become
    // NORMAL.
    if (isDotName(path))
        word |= FILE_ATTRIBUTE_HIDDEN;
    return word != 0 ? word : FILE_ATTRIBUTE_NORMAL;
}

} // namespace

bool isDotName(const char* path)
{
    // For "dir/.git//" end drops from 10 to 8 and start stops at 4, leaving ".git". For "/" the
    // end stays at 1 and the component is empty, so the answer is false.
    std::size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    const std::size_t length = end - start;
    const char* name = path + start;
    if (length == 0 || name[0] != '.')
        return false;
    return !(length == 1 || (length == 2 && name[1] == '.'));
}

DWORD attributeWord(mode_t mode, const char* path)
{
    DWORD word = 0;
    if (S_ISREG(mode))
        word |= FILE_ATTRIBUTE_ARCHIVE;
    else if (S_ISDIR(mode))
        word |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode))
        word |= FILE_ATTRIBUTE_REPARSE_POINT;
    // One write bit of any class is enough to clear READONLY: 0444 sets it, 0020 does not.
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        word |= FILE_ATTRIBUTE_READONLY;
    return withNameRules(word, path);
}

DWORD storedAttributeWord(DWORD stored, const char* path)
{
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SPARSE_FILE |
                            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_OFFLINE;
    static_assert(kKept == 0x1637);
    // A stored 0x120 becomes 0x20, since 0x100 is outside the mask.
    return withNameRules(stored & kKept, path);
}

DWORD volumeAttributeWord(DWORD recorded)
{
    constexpr DWORD kDocumented = 0x7FFFFF;
    const DWORD word = recorded & kDocumented;
    return word != 0 ? word : FILE_ATTRIBUTE_NORMAL;
}
