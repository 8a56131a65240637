#pragma once
// Fixed-length text fields: blank-padded on the right, compared without
// their trailing blanks.

#include <cstddef>
#include <string>
#include <string_view>

// The text stored in a field of length n: padded with blanks, or cut to its
// first n characters.
std::string TextField(std::string_view text, std::size_t n);

// The text without its trailing blanks (only 0x20 counts as a blank).
std::string_view Trimmed(std::string_view text);

// Equal after padding the shorter text with blanks: trailing blanks are
// ignored, case and leading blanks count.
bool TextEqual(std::string_view a, std::string_view b);

// The text without its leading and trailing blanks: a file name in a field.
std::string_view Stripped(std::string_view text);

// The text with every byte outside 0x20..0x7e made visible, so that a text
// taken from a file can be quoted in a message without sending control
// sequences to a terminal: \t, \n and \r for those three, \xHH (lower-case
// hex) for every other such byte, and \\ for a backslash so that the form
// stays unambiguous. Printable bytes stay as they are.
std::string Printable(std::string_view text);
