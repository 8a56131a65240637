#include "text/number_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FieldCase {
  double value;
  const char* wide;    // width 13, 6 decimals
  const char* narrow;  // width 11, 4 decimals
};

const FieldCase kFieldTable[] = {
    {1.5, " 1.500000E+00", " 1.5000E+00"},
    {-0.000123456789, "-1.234568E-04", "-1.2346E-04"},
    {12345.678, " 1.234568E+04", " 1.2346E+04"},
    {9.9999996, " 1.000000E+01", " 1.0000E+01"},
    {2.5e-120, " 2.500000-120", " 2.5000-120"},
    {-2.5e150, "-2.500000+150", "-2.5000+150"},
    {0.0, " 0.000000E+00", " 0.0000E+00"},
    {-0.0, " 0.000000E+00", " 0.0000E+00"},
    {kInf, "     Infinity", "   Infinity"},
    {-kInf, "    -Infinity", "  -Infinity"},
    {kNaN, "          NaN", "        NaN"},
    {-kNaN, "          NaN", "        NaN"},
    // The exponent's edges: two digits up to 99, three from 100 on.
    {9.99e99, " 9.990000E+99", " 9.9900E+99"},
    {1.0e100, " 1.000000+100", " 1.0000+100"},
    {1.0e-99, " 1.000000E-99", " 1.0000E-99"},
    {9.9e-100, " 9.900000-100", " 9.9000-100"},
    // Rounding up across the exponent edge.
    {9.9999999e99, " 1.000000+100", " 1.0000+100"},
    {std::numeric_limits<double>::max(), " 1.797693+308", " 1.7977+308"},
    {-1.0, "-1.000000E+00", "-1.0000E+00"},
};

}  // namespace

TEST(ScientificField, ReproducesTheFieldTable) {
  for (const FieldCase& c : kFieldTable) {
    EXPECT_EQ(FormatScientific(c.value, 13, 6), c.wide) << c.value;
    EXPECT_EQ(FormatScientific(c.value, 11, 4), c.narrow) << c.value;
  }
}

// The exact value of the double decides the rounding, not its shortest
// decimal form: 4.0000025 is stored just below the half-way point,
// 1.2345675 just above it.
TEST(ScientificField, RoundsTheExactValueOfTheDouble) {
  EXPECT_EQ(FormatScientific(4.0000025, 13, 6), " 4.000002E+00");
  EXPECT_EQ(FormatScientific(7.1234565, 13, 6), " 7.123456E+00");
  EXPECT_EQ(FormatScientific(1.2345675, 13, 6), " 1.234568E+00");
  EXPECT_EQ(FormatScientific(-1.0000015, 13, 6), "-1.000001E+00");
  EXPECT_EQ(FormatScientific(1.00005, 11, 4), " 1.0001E+00");
}

// An exact half-way value (an integer ending in 5 right after the kept
// digits) takes the even neighbour.
TEST(ScientificField, ExactHalfWayGoesToTheEvenDigit) {
  EXPECT_EQ(FormatScientific(12345675.0, 13, 6), " 1.234568E+07");
  EXPECT_EQ(FormatScientific(12345665.0, 13, 6), " 1.234566E+07");
  EXPECT_EQ(FormatScientific(-12345.5, 11, 4), "-1.2346E+04");
  EXPECT_EQ(FormatScientific(12344.5, 11, 4), " 1.2344E+04");
}

// Against the C library's correctly rounded conversion over many doubles:
// the same digits and exponent, whatever the magnitude.
TEST(ScientificField, AgreesWithTheCLibraryOnRandomDoubles) {
  std::mt19937_64 random(20261217);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 20000; ++n) {
    double value;
    const std::uint64_t b = bits(random);
    std::memcpy(&value, &b, sizeof value);
    if (!std::isfinite(value) || value == 0.0) continue;
    char reference[64];
    std::snprintf(reference, sizeof reference, "%.6E", value);
    std::string expected(reference);
    const std::size_t e = expected.find('E');
    const int exponent = std::stoi(expected.substr(e + 1));
    if (std::abs(exponent) >= 100) expected.erase(e, 1);  // sign and three digits, no letter
    expected.insert(0, 13 - expected.size(), ' ');
    ASSERT_EQ(FormatScientific(value, 13, 6), expected) << reference;
  }
}

// Doubles next to the half-way points between two written values, where
// only the exact binary value decides, in both widths.
TEST(ScientificField, AgreesWithTheCLibraryNextToHalfWayPoints) {
  std::mt19937_64 random(17);
  std::uniform_int_distribution<int> mantissa(1000000, 9999999);
  std::uniform_int_distribution<int> exponent(-305, 300);
  for (int n = 0; n < 20000; ++n) {
    const std::string tie =
        std::to_string(mantissa(random)) + "5e" + std::to_string(exponent(random));
    double value = std::strtod(tie.c_str(), nullptr);
    for (int step = 0; step < 3; ++step, value = std::nextafter(value, 0.0)) {
      for (int decimals : {6, 4}) {
        char reference[64];
        std::snprintf(reference, sizeof reference, "%.*E", decimals, value);
        std::string expected(reference);
        const std::size_t e = expected.find('E');
        if (std::abs(std::stoi(expected.substr(e + 1))) >= 100) expected.erase(e, 1);
        expected.insert(0, static_cast<std::size_t>(decimals + 7) - expected.size(), ' ');
        ASSERT_EQ(FormatScientific(value, decimals + 7, decimals), expected) << tie;
      }
    }
  }
}

TEST(ScientificField, FieldsKeepTheirWidth) {
  const double values[] = {1e-300, -1e-300, 1e300, -7.25, 3.0, 123456789.0};
  for (double v : values) {
    EXPECT_EQ(FormatScientific(v, 13, 6).size(), 13u);
    EXPECT_EQ(FormatScientific(v, 11, 4).size(), 11u);
    // A positive value starts with exactly one blank, a negative one with its sign.
    EXPECT_EQ(FormatScientific(v, 13, 6)[0], v < 0 ? '-' : ' ');
    EXPECT_NE(FormatScientific(v, 13, 6)[1], ' ');
  }
}

TEST(ScientificField, TooNarrowGivesAsterisks) {
  EXPECT_EQ(FormatScientific(-1.5, 10, 6), "**********");
  EXPECT_EQ(FormatScientific(-kInf, 8, 6), "********");
}

TEST(IntegerField, RightAlignsOrGivesAsterisks) {
  struct {
    std::int32_t value;
    int width;
    const char* field;
  } const cases[] = {
      {6, 2, " 6"},
      {12, 2, "12"},
      {-3, 2, "-3"},
      {0, 2, " 0"},
      {100, 2, "**"},
      {-10, 2, "**"},
      {64, 3, " 64"},
      {1001, 4, "1001"},
      {512, 4, " 512"},
      {10000, 4, "****"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatInteger(c.value, c.width), c.field) << c.value;
  }
}
