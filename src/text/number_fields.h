#pragma once
// The number fields of every line the program writes.

#include <cstdint>
#include <string>

// A real in scientific notation, right-aligned in `width` characters with
// `decimals` digits after the point: "-1.234568E-04", " 2.500000-120",
// " 0.000000E+00", "    -Infinity", "          NaN". The mantissa is the
// exact value of the double rounded to the nearest decimal. A result that
// does not fit is `width` asterisks.
std::string FormatScientific(double value, int width, int decimals);

// An integer right-aligned in `width` characters; asterisks when it does not fit.
std::string FormatInteger(std::int32_t value, int width);
