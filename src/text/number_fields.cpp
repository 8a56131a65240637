#include "text/number_fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The field of `width` with `text` right-aligned, or asterisks when it does
// not fit.
std::string RightAligned(const char* text, std::size_t length, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (length > w) return std::string(w, '*');
  std::string field(w, ' ');
  std::memcpy(field.data() + (w - length), text, length);
  return field;
}

// Appends the exponent: "E+05" for |e| < 100, "-120" or "+150" beyond.
char* AppendExponent(char* out, int exponent) {
  const bool negative = exponent < 0;
  const int magnitude = negative ? -exponent : exponent;
  if (magnitude < 100) {
    *out++ = 'E';
    *out++ = negative ? '-' : '+';
  } else {
    *out++ = negative ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 100);
  }
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The digits "d.ddd" of the exact value of `magnitude` rounded to the nearest
// with `decimals` digits after the point, and the decimal exponent.
struct Mantissa {
  char text[24];  // "d.ddd...": decimals + 2 characters
  int exponent;
};

// Exact conversion through the standard library (Ryu-style printf).
void ExactMantissa(double magnitude, int decimals, Mantissa& m) {
  char text[48];
  const auto result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, decimals);
  const char* e = static_cast<const char*>(std::memchr(text, 'e', result.ptr - text));
  std::memcpy(m.text, text, static_cast<std::size_t>(e - text));
  int exponent = 0;
  for (const char* p = e + 2; p != result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  m.exponent = e[1] == '-' ? -exponent : exponent;
}

// 10^k as doubles for the scalings of FastMantissa (each within half a unit
// in the last place).
constexpr int kLowestPower = -310;
constexpr int kHighestPower = 320;
const double* PowersOfTen() {
  static const auto* table = [] {
    static double powers[kHighestPower - kLowestPower + 1];
    for (int k = kLowestPower; k <= kHighestPower; ++k)
      powers[k - kLowestPower] = std::pow(10.0, k);
    return powers;
  }();
  return table;
}

// Scales the magnitude to decimals + 1 digits before the point. The scaled
// value errs by less than 1e-8 in its last digit (two roundings of a value
// below 1e13), so when it lies clearly off the half-way point between two
// integers its rounding is the rounding of the exact value. Values near the
// half-way point, and magnitudes near the ends of the double range, take the
// exact conversion: returns false then.
bool FastMantissa(double magnitude, int decimals, Mantissa& m) {
  if (!(magnitude > 1e-300 && magnitude < 1e300) || decimals > 12) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>(bits >> 52) - 1023;
  // floor(binary * log10(2)), off by at most one: corrected below.
  int exponent = (binary * 78913) >> 18;
  const double* powers = PowersOfTen() - kLowestPower;
  double scaled = magnitude * powers[decimals - exponent];
  const double low = powers[decimals];
  if (scaled < low) {
    --exponent;
    scaled = magnitude * powers[decimals - exponent];
  } else if (scaled >= 10.0 * low) {
    ++exponent;
    scaled = magnitude * powers[decimals - exponent];
  }
  auto digits = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(digits);
  if (fraction > 0.5 - 1e-6 && fraction < 0.5 + 1e-6) return false;
  if (fraction > 0.5) ++digits;
  if (static_cast<double>(digits) >= 10.0 * low) {
    digits /= 10;
    ++exponent;
  }
  for (int i = decimals + 1; i >= 2; --i) {
    m.text[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  m.text[1] = '.';
  m.text[0] = static_cast<char>('0' + digits);
  m.exponent = exponent;
  return true;
}

}  // namespace

std::string FormatScientific(double value, int width, int decimals) {
  if (std::isnan(value)) return RightAligned("NaN", 3, width);
  if (std::isinf(value)) {
    return value < 0 ? RightAligned("-Infinity", 9, width) : RightAligned("Infinity", 8, width);
  }
  char text[64];
  char* out = text;
  if (value < 0) *out++ = '-';
  const double magnitude = std::fabs(value);  // also turns -0 into 0
  Mantissa m;
  if (magnitude == 0.0 || !FastMantissa(magnitude, decimals, m))
    ExactMantissa(magnitude, decimals, m);
  std::memcpy(out, m.text, static_cast<std::size_t>(decimals) + 2);
  out = AppendExponent(out + decimals + 2, m.exponent);
  return RightAligned(text, static_cast<std::size_t>(out - text), width);
}

std::string FormatInteger(std::int32_t value, int width) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return RightAligned(text, static_cast<std::size_t>(result.ptr - text), width);
}
