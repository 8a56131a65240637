/*
 * Helpers for blank-padded fixed-length fields, where only the space 0x20 counts as a blank, and
 * for quoting raw bytes visibly.
 */
#include "text/text_field.h"

#include <algorithm>

std::string TextField(std::string_view text, std::size_t n) {
  std::string field(text.substr(0, n));
  field.resize(n, ' ');
  return field;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Stripped(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  // When the text is all blanks, find_first_not_of gives npos and the min clamps it to the size,
  // which yields an empty view.
  return trimmed.substr(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
}

bool TextEqual(std::string_view a, std::string_view b) {
  return Trimmed(a) == Trimmed(b);
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash lies inside the printable range, so it must be tested first to be doubled;
    // byte 0x1b becomes "\x1b".
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7e) {
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}
