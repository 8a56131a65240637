#include "model/integral_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/boolean_model.h"
#include "model/build_model.h"
#include "model/combiners.h"
#include "model/independent_sets.h"
#include "numerics/covariograms.h"
#include "support/console_capture.h"

namespace {

using model_test::HandModel;

constexpr double kFourPi = 12.566370614359172;
const std::string kWarning = " Warning : IRange, Precision not reached\r\n";

// ---------------------------------------------------------------------------
// The extension loop, seen through toy combiners on a model whose first
// interval is [0, 2] and whose Variance is 1.

BooleanModel UnitModel(double variance) {
  BooleanModel model = HandModel({{0.5, 1.0, 1.0, 1.0}});
  model.RangeLengthScale(1) = 1.0;
  model.Variance = variance;
  return model;
}

// What the toy combiners see: the farthest distance asked for and where the
// integrand r^2 C(r) stops being 1.
double farthest = 0.0;
double cutoff = 0.0;

double UnitIntegrandUpToCutoff(Covariogram, const BooleanModel&, double r) {
  farthest = std::max(farthest, r);
  return r < cutoff ? 1.0 / (r * r) : 0.0;
}

// The end of the k-th extension interval, 2 * 5^k, as the loop forms it.
double ExtensionEnd(int k) {
  double b = 2.0;
  for (int i = 0; i < k; ++i) b = 5.0 * b;
  return b;
}

TEST(IRange, ExtendsUntilAPieceAddsNothingOrTwentyOneExtensions) {
  const struct {
    double cutoff;
    int extensions;  // the loop's last k
    bool warning;
  } cases[] = {
      {ExtensionEnd(0), 1, false},  // the first extension adds nothing
      {ExtensionEnd(1), 2, false},
      {ExtensionEnd(19), 20, false},  // falls at the 20th: no warning
      {ExtensionEnd(20), 21, true},   // falls at the 21st: warning all the same
      {std::numeric_limits<double>::infinity(), 21, true},  // never falls
  };
  const BooleanModel model = UnitModel(1.0);
  for (const auto& c : cases) {
    cutoff = c.cutoff;
    farthest = 0.0;
    ConsoleCapture console;
    const double range = IRange(UnitIntegrandUpToCutoff, CovSphere, model);
    // The integrand is 1 up to the cutoff, so the integral is where it stops.
    const double integral = std::min(c.cutoff, ExtensionEnd(c.extensions));
    EXPECT_NEAR(range, integral * kFourPi, integral * kFourPi * 1e-12) << c.extensions;
    EXPECT_GT(farthest, ExtensionEnd(c.extensions - 1)) << c.extensions;
    EXPECT_LT(farthest, ExtensionEnd(c.extensions)) << c.extensions;
    EXPECT_EQ(console.Text(), c.warning ? kWarning : "") << c.extensions;
  }
}

// A small negative piece ends the loop: the quotient is signed.
double NegativeDip(Covariogram, const BooleanModel&, double r) {
  farthest = std::max(farthest, r);
  const double share = r < 2.0 ? 1.0 : (r < 10.0 ? -0.01 : 1.0);
  return share / (r * r);
}

TEST(IRange, StopsOnANegativePiece) {
  const BooleanModel model = UnitModel(0.5);
  farthest = 0.0;
  ConsoleCapture console;
  const double range = IRange(NegativeDip, CovSphere, model);
  EXPECT_NEAR(range, ((2.0 - 0.08) * kFourPi) / 0.5, 1e-11);
  EXPECT_LT(farthest, 10.0);
  EXPECT_EQ(console.Text(), "");
}

// With a zero integrand and a zero Variance the quotient 0/0 is not a number:
// the loop ends after one extension and the range is left undefined.
double Nothing(Covariogram, const BooleanModel&, double r) {
  farthest = std::max(farthest, r);
  return 0.0;
}

TEST(IRange, StopsWhenTheQuotientIsNotANumber) {
  const BooleanModel model = UnitModel(0.0);
  farthest = 0.0;
  ConsoleCapture console;
  EXPECT_TRUE(std::isnan(IRange(Nothing, CovSphere, model)));
  EXPECT_LT(farthest, 10.0);
  EXPECT_EQ(console.Text(), "");
}

// ---------------------------------------------------------------------------
// The integral range of whole models against physics.

using model_test::BuildModel;

// For a vanishing volume fraction the integral range of a Boolean model
// tends to E[V^2] / E[V] = (4 pi / 3) E[R^6] / E[R^3] of its grains.
TEST(IntegralRange, TendsToTheGrainVolumeRatioOfADiluteModel) {
  const double fourPiOverThree = 4.0 * std::acos(-1.0) / 3.0;
  const struct {
    const char* name;
    std::int32_t law;
    double mu;
    double sig;
    double ratio;  // E[R^6] / E[R^3]
  } cases[] = {
      {"constant", kLawConstant, 1.5, 0.0, std::pow(1.5, 3)},
      // exponential: E[R^k] = k! mu^k
      {"exponential", kLawExponential, 0.5, 0.0, 720.0 / 6.0 * std::pow(0.5, 3)},
      // gamma of shape a: E[R^k] = mu^k Gamma(a + k) / Gamma(a)
      {"gamma", kLawGamma, 0.5, 2.5, 5.5 * 6.5 * 7.5 * std::pow(0.5, 3)},
      // log-normal: E[R^k] = exp(k mu + k^2 sig^2 / 2)
      {"log-normal", kLawLogNormal, 0.1, 0.3, std::exp(3 * 0.1 + 13.5 * 0.3 * 0.3)},
  };
  for (const auto& c : cases) {
    ConsoleCapture console;
    const BooleanModel model = BuildModel(c.law, kOpSingle, {1e-7}, {c.mu}, {c.sig});
    const double expected = fourPiOverThree * c.ratio;
    EXPECT_NEAR(model.IntegralRange, expected, expected * 1e-6) << c.name;
    EXPECT_EQ(console.Text(), "") << c.name;
  }
}

// The covariogram of one sphere of radius R, written out here.
double SphereOverlap(double r, double R) {
  if (r >= 2 * R) return 0.0;
  const double pi = std::acos(-1.0);
  return 4.0 * pi / 3.0 * (R * R * R - 0.75 * R * R * r + r * r * r / 16.0);
}

// 4 pi / Variance times the integral of r^2 C(r), with C(r) from the
// two-point probabilities of independent constant-radius scales, by the
// composite Simpson rule on a grid through every kink 2 R_i.
double SimpsonIntegralRange(std::int32_t modOp, const std::vector<double>& vv,
                            const std::vector<double>& radius, double end) {
  const double pi = std::acos(-1.0);
  std::vector<double> density;
  for (std::size_t i = 0; i < vv.size(); ++i) {
    density.push_back(-std::log(1.0 - vv[i]) / SphereOverlap(0.0, radius[i]));
  }
  auto combined = [&](double r) {
    std::vector<model_test::TwoPoint> sets;
    for (std::size_t i = 0; i < vv.size(); ++i) {
      sets.push_back(model_test::BooleanScale(vv[i], density[i] * SphereOverlap(r, radius[i])));
    }
    return model_test::Combined(modOp, sets);
  };
  const int intervals = 16000;
  const double h = end / intervals;
  long double sum = 0.0L;
  for (int j = 0; j <= intervals; ++j) {
    const double r = j * h;
    const long double weight = (j == 0 || j == intervals) ? 1 : (j % 2 == 1 ? 4 : 2);
    sum += weight * r * r * model_test::Centred(combined(r));
  }
  const long double integral = sum * h / 3.0L;
  return static_cast<double>(4.0L * pi * integral / model_test::Variance(combined(0.0)));
}

TEST(IntegralRange, MatchesAnIndependentQuadratureOfConstantRadiusModels) {
  const struct {
    const char* name;
    std::int32_t modOp;
    std::vector<double> vv;
    std::vector<double> radius;
  } cases[] = {
      {"single 0.05", kOpSingle, {0.05}, {1.0}},
      {"single 0.3", kOpSingle, {0.3}, {2.5}},
      {"single 0.6", kOpSingle, {0.6}, {1.0}},
      {"single 0.9", kOpSingle, {0.9}, {0.5}},
      {"union of two", kOpUnion, {0.2, 0.35}, {1.0, 2.0}},
      {"intersection of two", kOpIntersection, {0.7, 0.4}, {0.5, 1.0}},
      {"union of three", kOpUnion, {0.2, 0.1, 0.3}, {1.0, 0.5, 2.0}},
      {"intersection of three", kOpIntersection, {0.7, 0.8, 0.6}, {1.0, 0.5, 2.0}},
      {"(S1 n S2) u S3", kOpS1S2UnionS3, {0.5, 0.6, 0.1}, {1.0, 0.5, 2.0}},
      {"(S1 n S2) u (Compl(S1) n S3)", kOpS1S2UnionNotS1S3, {0.5, 0.6, 0.2}, {1.0, 0.5, 2.0}},
  };
  for (const auto& c : cases) {
    ConsoleCapture console;
    const BooleanModel model =
        BuildModel(kLawConstant, c.modOp, c.vv, c.radius, std::vector<double>(c.vv.size(), 0.0));
    const double end = 2.0 * *std::max_element(c.radius.begin(), c.radius.end());
    const double expected = SimpsonIntegralRange(c.modOp, c.vv, c.radius, end);
    EXPECT_NEAR(model.IntegralRange, expected, std::abs(expected) * 1e-9) << c.name;
    EXPECT_EQ(console.Text(), "") << c.name;
  }
}

}  // namespace
