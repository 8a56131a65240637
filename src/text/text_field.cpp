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
  return trimmed.substr(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
}

bool TextEqual(std::string_view a, std::string_view b) {
  return Trimmed(a) == Trimmed(b);
}
