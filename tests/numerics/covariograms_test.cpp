#include "numerics/covariograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ios>
#include <limits>
#include <vector>

#include "numerics/long_double_quadrature.h"
#include "support/console_capture.h"

namespace {

constexpr long double kFourPiOverThreeLong = 4 * kPiLong / 3;

// The covariogram of one sphere of radius R.
long double SphereCovariogram(long double r, long double radius) {
  if (2 * radius < r) return 0;
  return kFourPiOverThreeLong *
         (radius * radius * radius - 0.75L * radius * radius * r + r * r * r / 16);
}

double Relative(double value, long double reference) {
  return static_cast<double>(std::fabs((value - reference) / reference));
}

TEST(CovSphereTest, IsTheOverlapVolumeOfTwoSpheres) {
  // The constants are pi * 4 / 3 and pi * 2 / 3 in double arithmetic.
  EXPECT_EQ(kFourPiOverThree, 4 * 3.141592653589793 / 3);
  EXPECT_EQ(kTwoPiOverThree, 2 * 3.141592653589793 / 3);

  const double radius = 1.7;
  const double volume = static_cast<double>(SphereCovariogram(0, radius));
  EXPECT_NEAR(CovSphere(0.0, radius, 0.0), volume, 1e-15 * volume);
  for (double r = 0.01; r < 3.0; r += 0.01) {
    EXPECT_LE(Relative(CovSphere(r, radius, 0.0), SphereCovariogram(r, radius)), 1e-13)
        << "r = " << r;
  }
  // At r = 2R only rounding is left; beyond it nothing.
  EXPECT_LE(std::fabs(CovSphere(2 * radius, radius, 0.0)), 1e-15 * volume);
  EXPECT_EQ(CovSphere(std::nextafter(2 * radius, 10.0), radius, 0.0), 0.0);
  EXPECT_EQ(CovSphere(100.0, radius, 0.0), 0.0);
  // A value that is not a number gives 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(CovSphere(nan, radius, 0.0), 0.0);
  EXPECT_EQ(CovSphere(1.0, nan, 0.0), 0.0);
}

// A radius law: its covariogram and parameters, R f(R) (the density of
// ln R), the mean grain volume (4 pi / 3) E[R^3] in closed form, and a radius
// past which R^3 f(R) is negligible.
struct RadiusLaw {
  const char* name;
  Covariogram cov;
  double mu, sig;
  std::function<long double(long double)> densityOfLogRadius;
  long double meanVolume;
  long double largeRadius;
  long double typicalRadius() const { return std::cbrt(meanVolume / kFourPiOverThreeLong); }
};

RadiusLaw GammaLaw(const char* name, Covariogram cov, double mu, double shape) {
  const long double m = mu;
  const long double a = shape;
  const long double norm = std::tgamma(a) * std::pow(m, a);
  // R f(R), f the density R^(a-1) e^(-R/mu) / (Gamma(a) mu^a).
  auto density = [m, a, norm](long double u) {
    const long double radius = std::exp(u);
    return std::pow(radius, a) * std::exp(-radius / m) / norm;
  };
  return {name,
          cov,
          mu,
          shape,
          density,
          kFourPiOverThreeLong * m * m * m * std::tgamma(a + 3) / std::tgamma(a),
          m * (2 * a + 150)};
}

RadiusLaw LogNormalLaw(double mu, double sig) {
  const long double m = mu;
  const long double s = sig;
  auto density = [m, s](long double u) {
    const long double z = (u - m) / s;
    return std::exp(-z * z / 2) / (s * std::sqrt(2 * kPiLong));
  };
  return {"log-normal",
          &CovLogNormal,
          mu,
          sig,
          density,
          kFourPiOverThreeLong * std::exp(3 * m + 4.5L * s * s),
          std::exp(m + 3 * s * s + 15 * s)};
}

// The sphere covariogram averaged over the law: the integral over u = ln R
// from ln(r / 2), where the spheres stop overlapping, upwards.
long double AveragedCovariogram(const RadiusLaw& law, long double r, int panels) {
  auto integrand = [&](long double u) {
    return SphereCovariogram(r, std::exp(u)) * law.densityOfLogRadius(u);
  };
  return CompositeIntegral(integrand, std::log(r / 2), std::log(r / 2 + law.largeRadius), panels);
}

std::vector<RadiusLaw> Laws() {
  return {
      GammaLaw("exponential", &CovExponential, 1.3, 1.0),
      GammaLaw("gamma, shape 2.5", &CovGamma, 0.7, 2.5),
      GammaLaw("gamma, shape 0.6", &CovGamma, 2.0, 0.6),
      GammaLaw("gamma, shape 12", &CovGamma, 0.1, 12.0),
      LogNormalLaw(0.2, 0.3),
      LogNormalLaw(-1.0, 0.8),
  };
}

// Measured: at most 2.0e-11 relative up to 16 typical radii (the errors of
// ln Gamma and of the 1e-12 stopping tests, grown by the cancellation between
// the three partial moments as r grows).
TEST(CovariogramTest, AgreesWithTheAveragedSphereCovariogram) {
  ConsoleCapture console;
  for (const RadiusLaw& law : Laws()) {
    const long double typical = law.typicalRadius();
    for (const double ratio : {1e-3, 0.01, 0.1, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0}) {
      const double r = static_cast<double>(ratio * typical);
      const long double reference = AveragedCovariogram(law, r, 400);
      ASSERT_LE(Relative(static_cast<double>(reference), AveragedCovariogram(law, r, 800)), 1e-15)
          << "reference not converged: " << law.name << ", r = " << r;
      EXPECT_LE(Relative(law.cov(r, law.mu, law.sig), reference), 1e-10)
          << law.name << ", r / typical radius = " << ratio;
    }
  }
  EXPECT_EQ(console.Text(), "");
}

TEST(CovariogramTest, DecreasesFromTheMeanGrainVolume) {
  ConsoleCapture console;
  for (const RadiusLaw& law : Laws()) {
    const double typical = static_cast<double>(law.typicalRadius());
    const double nearZero = law.cov(1e-9 * typical, law.mu, law.sig);
    EXPECT_LE(Relative(nearZero, law.meanVolume), 1e-8) << law.name;
    double previous = nearZero;
    for (double r = 1e-6 * typical; r < 20 * typical; r *= 1.05) {
      const double value = law.cov(r, law.mu, law.sig);
      ASSERT_LT(value, previous) << law.name << ", r = " << r;
      previous = value;
    }
  }
  EXPECT_EQ(console.Text(), "");
}

TEST(CovariogramTest, GammaOfShapeOneIsTheExponential) {
  const double mu = 1.3;
  struct Range {
    double from, to, tolerance;
  };
  // While z = r / (2 mu) stays small all three incomplete gamma functions take
  // the series and the two agree to rounding (measured 5.4e-16); further out
  // the continued fraction's 1e-12 stopping test shows (measured 4.9e-12).
  const Range ranges[] = {
      {1e-3, 1.0, 2e-15},
      {1.0, 50.0, 1e-11},
  };
  for (const Range& range : ranges) {
    for (double r = range.from; r < range.to; r *= 1.01) {
      EXPECT_LE(Relative(CovGamma(r, mu, 1.0), CovExponential(r, mu, 0.0)), range.tolerance)
          << "r = " << r;
    }
  }
}

// The grouping of every formula is part of its result: a regrouped product or
// sum changes the last bits, and the tabulated curve with them. The expected
// values were evaluated with Python, step by step in IEEE double from the
// formulas, one rounded operation at a time, with math.exp and math.log from
// the same C library; pinned_covariograms.py beside this file re-derives the
// rows. The inputs keep every intermediate normal, so flush-to-zero does not
// touch them, and every cube exact. The gamma rows take the series and the
// continued fraction, the log-normal rows erfc of both signs on both sides.
struct PinnedCase {
  const char* name;
  Covariogram cov;
  double r, mu, sig;
  double expected;
};

const PinnedCase kPinned[] = {
    {"CovSphere", CovSphere, 0.3, 1.25, 0.0, 0x1.adcdaaa942208p+2},
    {"CovSphere", CovSphere, 1.7, 1.25, 0.0, 0x1.1f626fcbbfcbap+0},
    {"CovSphere", CovSphere, 2.45, 1.25, 0.0, 0x1.3f8deeefee1cp-8},
    {"CovExponential", CovExponential, 0.3, 0.7, 0.0, 0x1.ed0234ef139bap+2},
    {"CovExponential", CovExponential, 2.9, 0.7, 0.0, 0x1.1b0abbdcc3803p+1},
    {"CovExponential", CovExponential, 11.0, 0.7, 0.0, 0x1.0d609e8a77fb5p-6},
    {"CovGamma", CovGamma, 0.25, 0.75, 2.3, 0x1.b29a24888d00ap+5},
    {"CovGamma", CovGamma, 4.0, 0.75, 2.3, 0x1.f7591fa1f4e49p+3},
    {"CovGamma", CovGamma, 9.0, 0.75, 2.3, 0x1.a30663f8a3096p+0},
    {"CovLogNormal", CovLogNormal, 0.25, 0.2, 0.3, 0x1.416e64ab31968p+3},
    {"CovLogNormal", CovLogNormal, 1.5, 0.2, 0.3, 0x1.f4390fd881af4p+1},
    {"CovLogNormal", CovLogNormal, 2.75, 0.2, 0.3, 0x1.b38684ab45fdap-1},
    {"CovLogNormal", CovLogNormal, 4.75, 0.2, 0.3, 0x1.31867ec4414fp-5},
    {"CovLogNormal", CovLogNormal, 8.5, 0.2, 0.3, 0x1.76ac06cf355eep-14},
};

TEST(CovariogramTest, GivesTheBitsOfTheStepByStepEvaluation) {
  ConsoleCapture console;
  for (const PinnedCase& c : kPinned) {
    const double value = c.cov(c.r, c.mu, c.sig);
    EXPECT_EQ(value, c.expected) << c.name << ", r = " << c.r << ": " << std::hexfloat << value
                                 << " instead of " << c.expected;
  }
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
