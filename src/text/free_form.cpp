/*
 * Reads one value text of the parameter file in free form into an int32, a double or a
 * fixed-length name, and reports the result as a ReadOutcome. The two number readers share
 * NumberItem. It skips leading blanks and tabs, gives kFailed on an empty rest and kUnchanged on a
 * leading comma or slash, and cuts the item at the next blank, tab, comma or slash. Each reader
 * checks the item's whole syntax before converting it. The name reader has its own item rules:
 * quotes are allowed, and a slash does not end a name.
 */
#include "text/free_form.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/text_field.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  // The cast to unsigned char keeps std::isdigit defined for bytes above 0x7f, which a plain char
  // may hold as negative values.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// What a value text leaves after its leading blanks and tabs.
std::string_view SkipBlanks(std::string_view value) {
  std::size_t start = 0;
  while (start < value.size() && IsBlank(value[start])) ++start;
  return value.substr(start);
}

// The run of characters up to the first of `ends`, or the whole text.
std::string_view RunUntil(std::string_view text, std::string_view ends) {
  // find_first_of gives npos when no end occurs, and the min turns that into the full size. So
  // "12" with ends ",/" gives "12".
  return text.substr(0, std::min(text.find_first_of(ends), text.size()));
}

// The first item of a value text for a number, or why there is none.
ReadOutcome NumberItem(std::string_view value, std::string_view& item) {
  const std::string_view rest = SkipBlanks(value);
  if (rest.empty()) return ReadOutcome::kFailed;
  if (rest.front() == ',' || rest.front() == '/') return ReadOutcome::kUnchanged;
  item = RunUntil(rest, " \t,/");
  return ReadOutcome::kStored;
}

// Digits from `pos` on; returns how many.
std::size_t CountDigits(std::string_view text, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < text.size() && IsDigit(text[pos + n])) ++n;
  return n;
}

std::size_t SkipSign(std::string_view text, std::size_t pos) {
  return pos < text.size() && (text[pos] == '+' || text[pos] == '-') ? pos + 1 : pos;
}

// Whether `item` is a real: sign, digits with an optional point (at least
// one digit), optional exponent letter E or D with a signed integer.
bool IsRealSyntax(std::string_view item) {
  std::size_t pos = SkipSign(item, 0);
  std::size_t digits = CountDigits(item, pos);
  pos += digits;
  if (pos < item.size() && item[pos] == '.') {
    const std::size_t fraction = CountDigits(item, pos + 1);
    digits += fraction;
    pos += 1 + fraction;
  }
  // Example "-1.5D+03": the sign is skipped, then come one integer digit, the point and one
  // fraction digit, then D, a sign and three exponent digits that end exactly at the size. "." and
  // "+" fail here because they have no digit, and "1E" and "1E5x" fail below.
  if (digits == 0) return false;
  if (pos == item.size()) return true;
  if (std::string_view("EeDd").find(item[pos]) == std::string_view::npos) return false;
  pos = SkipSign(item, pos + 1);
  const std::size_t exponent = CountDigits(item, pos);
  return exponent > 0 && pos + exponent == item.size();
}

}  // namespace

ReadOutcome ReadFreeForm(std::string_view value, std::int32_t& target) {
  std::string_view item;
  const ReadOutcome outcome = NumberItem(value, item);
  if (outcome != ReadOutcome::kStored) return outcome;
  const std::size_t start = SkipSign(item, 0);
  const std::size_t digits = CountDigits(item, start);
  if (digits == 0 || start + digits != item.size()) return ReadOutcome::kFailed;
  std::int64_t magnitude = 0;
  for (std::size_t i = start; i < item.size(); ++i) {
    magnitude = magnitude * 10 + (item[i] - '0');
    // The cutoff 2147483648 lets "-2147483648" through. It also ends the loop long before a long
    // string of digits could overflow the 64-bit sum.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return ReadOutcome::kFailed;
    }
  }
  const std::int64_t signed_value = item.front() == '-' ? -magnitude : magnitude;
  // Only the positive side can exceed the range at this point: "+2147483648" reaches this line and
  // fails.
  if (signed_value > std::numeric_limits<std::int32_t>::max()) return ReadOutcome::kFailed;
  target = static_cast<std::int32_t>(signed_value);
  return ReadOutcome::kStored;
}

ReadOutcome ReadFreeForm(std::string_view value, double& target) {
  std::string_view item;
  const ReadOutcome outcome = NumberItem(value, item);
  if (outcome != ReadOutcome::kStored) return outcome;
  // Checking the syntax first keeps strtod from accepting forms it would otherwise read, such as
  // "inf", "nan" or hexadecimal.
  if (!IsRealSyntax(item)) return ReadOutcome::kFailed;
  std::string text(item);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  const double parsed = std::strtod(text.c_str(), nullptr);
  // Overflow gives infinity and is refused; an underflowing value is stored as strtod returns it.
  if (std::isinf(parsed)) return ReadOutcome::kFailed;
  target = parsed;
  return ReadOutcome::kStored;
}

ReadOutcome ReadFreeFormText(std::string_view value, std::string& target, std::size_t length) {
  const std::string_view rest = SkipBlanks(value);
  if (rest.empty()) return ReadOutcome::kFailed;
  if (rest.front() == ',') return ReadOutcome::kUnchanged;
  std::string_view text;
  if (rest.front() == '\'' || rest.front() == '"') {
    const std::size_t close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) return ReadOutcome::kFailed;
    text = rest.substr(1, close - 1);
  } else {
    text = RunUntil(rest, " \t,");
  }
  // Trailing blanks do not count, so "ab  " fits a field of length 2.
  if (Trimmed(text).size() > length) return ReadOutcome::kTooLong;
  target = TextField(text, length);
  return ReadOutcome::kStored;
}
