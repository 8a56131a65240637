#pragma once
// Lines: the bytes of the line followed by CR LF, on the console or in a file.

#include <ostream>
#include <string_view>

// Writes the line and CR LF to `out`.
void WriteLine(std::ostream& out, std::string_view line);

// The console: standard output, unless a test has redirected it.
std::ostream& Console();
// Sends console lines to `stream` (nullptr: back to standard output).
void RedirectConsole(std::ostream* stream);

// Writes one line to the console.
void WriteConsoleLine(std::string_view line);

// Writes `text` to the console as free-form lines: cut into pieces of 79
// characters, each written as a blank followed by the piece.
void WriteFreeFormLine(std::string_view text);
