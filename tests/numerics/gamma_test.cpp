#include "numerics/gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/console_capture.h"

// The tolerances below are what the six-term Lanczos series and the 1e-12
// stopping tests of the series and the continued fraction actually achieve,
// measured over the stated ranges, with a margin of about two to three.

namespace {

double RelativeError(long double value, long double reference) {
  return static_cast<double>(std::fabs((value - reference) / reference));
}

TEST(LogGammaTest, MatchesLgammaWithinTheSeriesAccuracy) {
  // The error of ln Gamma grows with z (absolute 1.4e-10 near z = 200), but
  // stays near 4e-13 relative to ln Gamma itself above z = 10.
  struct Range {
    double from, to, absoluteTolerance, relativeTolerance;
  };
  const Range ranges[] = {
      {1e-3, 1.0, 2e-13, 0.0},    // measured 6.5e-14
      {1.0, 10.0, 1.5e-12, 0.0},  // measured 4.9e-13
      {10.0, 1e4, 0.0, 1e-12},    // measured 4.0e-13 relative
  };
  for (const Range& range : ranges) {
    for (double z = range.from; z < range.to; z *= 1.003) {
      const long double reference = std::lgamma(static_cast<long double>(z));
      const double error = static_cast<double>(std::fabs(LogGamma(z) - reference));
      if (range.relativeTolerance > 0) {
        ASSERT_LE(error, range.relativeTolerance * static_cast<double>(std::fabs(reference)))
            << "z = " << z;
      } else {
        ASSERT_LE(error, range.absoluteTolerance) << "z = " << z;
      }
    }
  }
}

TEST(LogGammaTest, SpecialValues) {
  // The series gives ln Gamma(1) = 0 exactly and ln Gamma(2) one rounding
  // below 0 (-4.4e-16); ln Gamma(1/2) is 4.3e-14 above ln sqrt(pi).
  EXPECT_NEAR(LogGamma(1.0), 0.0, 1e-15);
  EXPECT_NEAR(LogGamma(2.0), 0.0, 1e-15);
  EXPECT_NEAR(LogGamma(0.5), std::log(std::sqrt(3.141592653589793)), 1e-13);
}

// Arguments seen before come back with exactly the bits of their first
// evaluation, however many others came in between.
TEST(LogGammaTest, RepeatedArgumentsGiveTheSameBits) {
  std::vector<double> arguments;
  std::vector<double> first;
  for (int i = 0; i < 30; ++i) {
    arguments.push_back(0.5 + 0.37 * i);
    first.push_back(LogGamma(arguments.back()));
  }
  for (const int stride : {1, 7, 13, 29}) {
    for (int n = 0, i = 0; n < 90; ++n, i = (i + stride) % 30) {
      ASSERT_EQ(LogGamma(arguments[i]), first[i]) << "z = " << arguments[i];
      ASSERT_EQ(LogGamma(arguments[i]), first[i]) << "z = " << arguments[i];
    }
  }
}

double ErfcThroughGamma(double t) {
  return t >= 0 ? gammq(0.5, t * t) : 1 + gammp(0.5, t * t);
}

TEST(IncompleteGammaTest, GivesTheComplementaryErrorFunction) {
  ConsoleCapture console;
  for (double t = -6.0; t <= 6.0; t += 1.0 / 1024) {
    const double value = ErfcThroughGamma(t);
    const long double reference = std::erfc(static_cast<long double>(t));
    // Measured: 1.6e-13 absolute, 2.0e-12 relative (t >= 0, the tail included).
    ASSERT_NEAR(value, static_cast<double>(reference), 3e-13) << "t = " << t;
    if (t >= 0) {
      ASSERT_LE(RelativeError(value, reference), 5e-12) << "t = " << t;
    }
  }
  EXPECT_EQ(ErfcThroughGamma(0.0), 1.0);
  EXPECT_EQ(console.Text(), "");
}

TEST(IncompleteGammaTest, SwitchesToTheContinuedFractionAtItsSwitchPoint) {
  const double belowOneAndHalf = std::nextafter(1.5, 0.0);
  const double gln = LogGamma(0.5);
  EXPECT_EQ(gammq(0.5, 1.5), gcf(0.5, 1.5, gln));
  EXPECT_EQ(gammp(0.5, 1.5), 1 - gcf(0.5, 1.5, gln));
  EXPECT_EQ(gammq(0.5, belowOneAndHalf), 1 - gser(0.5, belowOneAndHalf, gln));
  // The two sides meet: measured jump 1.9e-13.
  EXPECT_NEAR(gammq(0.5, belowOneAndHalf), gammq(0.5, 1.5), 1e-12);

  for (const double a : {0.5, 2.0, 7.25}) {
    const double gam = std::exp(LogGamma(a));
    const double below = std::nextafter(a + 1, 0.0);
    EXPECT_EQ(GammaInc(a, a + 1), gcf(a, a + 1, LogGamma(a)) * gam) << "a = " << a;
    EXPECT_EQ(GammaInc(a, below), (1 - gser(a, below, LogGamma(a))) * gam) << "a = " << a;
    EXPECT_NEAR(GammaInc(a, below) / GammaInc(a, a + 1), 1.0, 1e-11) << "a = " << a;
  }
}

TEST(IncompleteGammaTest, UpperFunctionOfOrderOneIsTheExponential) {
  for (double x = 0; x < 700; x += 0.013) {
    // Measured 4.6e-13.
    ASSERT_LE(RelativeError(GammaInc(1.0, x), std::exp(static_cast<long double>(-x))), 1e-12)
        << "x = " << x;
  }
}

TEST(IncompleteGammaTest, SatisfiesTheRecurrenceInA) {
  // Gamma(a + 1, x) = a Gamma(a, x) + x^a e^-x. The error follows that of
  // ln Gamma(a) and ln Gamma(a + 1), so it grows with a.
  struct Range {
    double from, to, tolerance;
  };
  const Range ranges[] = {
      {0.05, 5.0, 4e-12},   // measured 1.3e-12
      {5.0, 30.0, 2e-10},   // measured 7.0e-11
      {30.0, 150.0, 1e-9},  // measured 3.3e-10
  };
  ConsoleCapture console;
  for (const Range& range : ranges) {
    for (double a = range.from; a < range.to; a *= 1.02) {
      for (double x = 0; x < 3 * a + 40; x += 0.37) {
        const long double lhs = GammaInc(a + 1, x);
        if (lhs == 0) continue;  // underflow of e^-x
        const long double power = std::exp(a * std::log(static_cast<long double>(x)) - x);
        const long double rhs = a * static_cast<long double>(GammaInc(a, x)) + power;
        ASSERT_LE(RelativeError(lhs, rhs), range.tolerance) << "a = " << a << ", x = " << x;
      }
    }
  }
  EXPECT_EQ(console.Text(), "");
}

TEST(IncompleteGammaTest, AtZeroGivesTheCompleteValuesWithoutALine) {
  ConsoleCapture console;
  for (const double a : {0.25, 1.0, 3.5, 12.0, 30.0}) {
    // Measured 2.7e-11 at a = 30, from ln Gamma(30).
    EXPECT_LE(RelativeError(GammaInc(a, 0.0), std::tgamma(static_cast<long double>(a))), 6e-11)
        << "a = " << a;
  }
  EXPECT_EQ(gammq(0.5, 0.0), 1.0);
  EXPECT_EQ(gammp(0.5, 0.0), 0.0);
  EXPECT_EQ(console.Text(), "");
}

TEST(IncompleteGammaTest, ExponentialFactorUnderflowsQuietlyForLargeX) {
  ConsoleCapture console;
  EXPECT_EQ(gammq(0.5, 1000.0), 0.0);
  EXPECT_EQ(GammaInc(1.0, 1000.0), 0.0);
  EXPECT_EQ(gammp(0.5, 1000.0), 1.0);
  EXPECT_EQ(console.Text(), "");
}

struct WarningCase {
  const char* name;
  std::function<double()> evaluate;
  std::string lines;
  // The value that must come back, or NaN when any value will do.
  double expected;
};

TEST(IncompleteGammaTest, WarnsAndGoesOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WarningCase cases[] = {
      {"GammaInc with x < 0 gives Gamma(a)", [] { return GammaInc(2.5, -1.0); },
       " bad argument in GammaInc\r\n x<0 in gser\r\n", static_cast<double>(std::tgamma(2.5L))},
      {"gammq with x < 0 gives 1", [] { return gammq(0.5, -1.0); },
       " bad argument in gammq\r\n x<0 in gser\r\n", 1.0},
      {"gammp with x < 0 gives 0", [] { return gammp(0.5, -1.0); },
       " bad argument in gammp\r\n x<0 in gser\r\n", 0.0},
      {"gser with x < 0 gives 0", [] { return gser(2.0, -3.0, LogGamma(2.0)); }, " x<0 in gser\r\n",
       0.0},
      {"GammaInc with a = 0", [] { return GammaInc(0.0, 1.0); }, " bad argument in GammaInc\r\n",
       nan},
      {"series out of terms", [] { return gser(1e4, 1e4, LogGamma(1e4)); },
       " a too large, ITMAX too small in gser\r\n", nan},
      {"continued fraction out of steps", [] { return gcf(1e5, 1e5 + 1, LogGamma(1e5)); },
       " a too large, ITMAX too small in gcf\r\n", nan},
      {"x not a number never converges", [] { return gammq(0.5, std::nan("")); },
       " a too large, ITMAX too small in gcf\r\n", nan},
  };
  for (const WarningCase& c : cases) {
    ConsoleCapture console;
    const double value = c.evaluate();
    EXPECT_EQ(console.Text(), c.lines) << c.name;
    if (!std::isnan(c.expected)) {
      EXPECT_NEAR(value, c.expected, 1e-13 * c.expected) << c.name;
    }
  }
}

TEST(IncompleteGammaTest, ExhaustedIterationsKeepTheValueReached) {
  ConsoleCapture console;
  // 200 terms of the series fall short of P(1e4, 1e4), about 0.4987.
  const double partial = gser(1e4, 1e4, LogGamma(1e4));
  EXPECT_GT(partial, 0.0);
  EXPECT_LT(partial, 0.4987);
}

}  // namespace
