// The report's lines on POSIX: the bytes as given, each line ended by "\n"
// and flushed.

#include "../output.h"

#include <cstdio>

void writeText(const char* text, std::size_t length)
{
    std::fwrite(text, 1, length, stdout);
}

void endLine()
{
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
