// The report's standard output, a line at a time.
//
// Each platform writes the lines its own way: POSIX as the bytes given, ended
// by "\n"; Windows ended by "\r\n", and on a console as the characters of the
// program's code page. A line is written and flushed when it ends; output
// that cannot be written is not reported (the report's exit status does not
// depend on it).
#pragma once

#include <cstddef>

// Adds `length` bytes of text, which hold no line end, to the current line.
// The bytes must stay as they are until the line ends.
void writeText(const char* text, std::size_t length);

// Ends the current line and writes it.
void endLine();
