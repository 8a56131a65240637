/*
 * Tests how SetupModel fills a BooleanModel and how FreeModel releases it. SetupModel sizes the
 * per-scale arrays and the covariance grid, copies the run parameters, and, for radius laws 0 to
 * 3, derives each scale's density, length scales and mean grain volume. It also derives the
 * combined set's fraction, variance and integral range for the chosen set operation. Most cases
 * build the model through BuildModel and compare exact bits, because each value is formed in a
 * fixed order. One case lowers the address-space limit so that the grid allocation fails, and
 * checks the RunFailed message.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/boolean_model.h"
#include "model/build_model.h"
#include "support/console_capture.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

// Written as a double literal so that expected volumes start from the same bits as the products
// they are compared with.
constexpr double kFourPiOverThreeDouble = 4.1887902047863905;
constexpr double kEightPiDouble = 25.132741228718345;

using model_test::BuildModel;

// ---------------------------------------------------------------------------
// The record: sizes, copies and release.

TEST(SetupModel, CreatesTheArraysAndCopiesTheParameters) {
  // Fraction arrays hold Ns + 1 entries and scale arrays hold Ns, both empty for Ns = -1; the grid
  // holds N + 2 points, for example N = 4096 gives 4098.
  const struct {
    std::int32_t ns;
    std::int32_t n;
    std::size_t fractionSize;
    std::size_t scaleSize;
    std::int64_t gridSize;
  } cases[] = {{1, 4096, 2, 1, 4098}, {3, 64, 4, 3, 66}, {0, 0, 1, 0, 2}, {-1, 16, 0, 0, 18}};
  for (const auto& c : cases) {
    BooleanModel model;
    model.Variance = 123.0;
    model.IntegralRange = 456.0;
    // The vector size is clamped at zero because a negative Ns cannot size a vector.
    const std::vector<double> values(std::max(c.ns, 0), 0.25);
    const std::string out = TextField("curve.txt", kNameLength);
    // A law outside 0..3 stores the parameters and derives nothing.
    SetupModel(model, c.n, 8, 1, 0, 7, c.ns, 5, values, values, values, out);
    // The arguments are N, M, LogScale, AbsScale, Law, Ns, ModOp, then the three per-scale vectors
    // and the output name, as the expectations below confirm.
    for (const IndexedArray* a : {&model.VolumeFraction, &model.VolumeFractionSq,
                                  &model.ComplementFraction, &model.ComplementFractionSq}) {
      EXPECT_EQ(a->values.size(), c.fractionSize) << c.ns;
    }
    for (const IndexedArray* a : {&model.GrainDensity, &model.Mu, &model.Sig, &model.LengthScale,
                                  &model.RangeLengthScale, &model.MeanGrainVolume}) {
      EXPECT_EQ(a->values.size(), c.scaleSize) << c.ns;
    }
    ASSERT_NE(model.CovGrid.data, nullptr);
    EXPECT_EQ(model.CovGrid.size, c.gridSize);
    // Aligned for the transform's vector code.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(model.CovGrid.data.get()) % 16, 0u);
    EXPECT_EQ(model.Ns, c.ns);
    EXPECT_EQ(model.N, c.n);
    EXPECT_EQ(model.M, 8);
    EXPECT_EQ(model.LogScale, 1);
    EXPECT_EQ(model.AbsScale, 0);
    EXPECT_EQ(model.Law, 7);
    EXPECT_EQ(model.ModOp, 5);
    EXPECT_EQ(model.OUT, out);
    // Law 7 derives nothing, so the values set before the call must survive untouched.
    EXPECT_EQ(model.Variance, 123.0);
    EXPECT_EQ(model.IntegralRange, 456.0);
  }
}

TEST(FreeModel, ReleasesTheArraysAndKeepsTheScalars) {
  // Two scales with N = 64 and M = 4 come from BuildModel, and FreeModel must leave these scalars
  // as they were.
  BooleanModel model = BuildModel(kLawConstant, kOpUnion, {0.2, 0.3}, {1.0, 2.0}, {0.0, 0.0});
  const double variance = model.Variance;
  const double range = model.IntegralRange;
  FreeModel(model);
  EXPECT_EQ(model.CovGrid.data, nullptr);
  for (const IndexedArray* a :
       {&model.VolumeFraction, &model.VolumeFractionSq, &model.ComplementFraction,
        &model.ComplementFractionSq, &model.GrainDensity, &model.Mu, &model.Sig, &model.LengthScale,
        &model.RangeLengthScale, &model.MeanGrainVolume}) {
    EXPECT_TRUE(a->values.empty());
  }
  EXPECT_EQ(model.N, 64);
  EXPECT_EQ(model.M, 4);
  EXPECT_EQ(model.Ns, 2);
  EXPECT_EQ(model.Variance, variance);
  EXPECT_EQ(model.IntegralRange, range);
}

// The grid is the one large allocation of a run: when it cannot be had the
// run ends with one line saying how much it needed.
std::uint64_t AddressSpaceInUse() {
  // The first field of statm is the total program size in pages; scaled by the page size it gives
  // the bytes of address space already mapped.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(SetupModel, EndsTheRunWhenTheGridCannotBeAllocated) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves far more address space than the limit below allows, so the test would
  // fail for reasons unrelated to the grid.
  GTEST_SKIP() << "the address sanitizer needs the address space that this test limits";
#endif
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit limited = saved;
  // Current use plus 1 GiB leaves room for the small arrays but not for the grid: 2^30 + 2 doubles
  // need about 8 GiB.
  limited.rlim_cur = AddressSpaceInUse() + (std::uint64_t{1} << 30);
  // A soft limit cannot be raised above a finite hard limit, so setrlimit would fail.
  if (saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved.rlim_max) {
    GTEST_SKIP() << "the address space is already limited";
  }
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  std::string message;
  BooleanModel model;
  try {
    // With N = 2^30 and 8-byte doubles the message reports 8.0 GiB.
    SetupModel(model, 1 << 30, 1, 0, 0, 7, 1, 1, {0.1}, {1.0}, {0.0},
               TextField("out.dat", kNameLength));
  } catch (const RunFailed& failed) {
    // Only RunFailed is caught; if SetupModel succeeds, the message stays empty and the
    // expectation below fails.
    message = failed.message;
  }
  // The limit is restored before the check so that later tests run with the full address space.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_EQ(message, "cannot allocate 8.0 GiB for the covariance grid of 2^30 points");
}

// ---------------------------------------------------------------------------
// Per-scale values by radius law.

TEST(SetupModel, DerivesEachLawsLengthScalesAndGrainVolume) {
  const struct {
    const char* name;
    std::int32_t law;
    double vv, mu, sig;
    double lengthScale, rangeLengthScale, grainVolume;
    // A zero tolerance turns EXPECT_NEAR into an exact comparison.
    double tolerance;  // relative; 0 for values formed without a series
  } cases[] = {
      {"constant", kLawConstant, 0.3, 1.0, 0.0, 1.0, 1.0, kFourPiOverThreeDouble, 0.0},
      {"constant, other radius", kLawConstant, 0.3, 0.5, 9.0, 0.5, 0.5,
       ((kFourPiOverThreeDouble * 0.5) * 0.5) * 0.5, 0.0},
      // The grain volume is a product formed left to right, not k * mu^3.
      {"constant, inexact radius", kLawConstant, 0.3, 0.7, 0.0, 0.7, 0.7,
       ((kFourPiOverThreeDouble * 0.7) * 0.7) * 0.7, 0.0},
      {"exponential", kLawExponential, 0.5, 1.0, 0.0, 4.0, 7.0, kEightPiDouble, 0.0},
      {"exponential, inexact mean", kLawExponential, 0.5, 1.3, 0.0, 4.0 * 1.3, 7.0 * 1.3,
       ((kEightPiDouble * 1.3) * 1.3) * 1.3, 0.0},
      {"log-normal", kLawLogNormal, 0.2, 0.0, 0.5, std::exp(0.875), std::exp(1.625),
       std::exp(1.125) * kFourPiOverThreeDouble, 0.0},
      {"log-normal, negative mu", kLawLogNormal, 0.2, -1.25, 0.5, std::exp(-0.375), std::exp(0.375),
       std::exp(-2.625) * kFourPiOverThreeDouble, 0.0},
      // Gamma with shape 1 is the exponential law.
      {"gamma, shape 1", kLawGamma, 0.5, 1.0, 1.0, 4.0, 7.0, kEightPiDouble, 1e-13},
      // Gamma: (shape + 3) mu and (4 pi / 3) mu^3 shape (shape + 1) (shape + 2).
      {"gamma, shape 2", kLawGamma, 0.4, 0.5, 2.0, 2.5, 4.0, 4.0 * std::acos(-1.0), 1e-13},
  };
  for (const auto& c : cases) {
    const BooleanModel model = BuildModel(c.law, kOpSingle, {c.vv}, {c.mu}, {c.sig});
    // Log-normal worked case with mu = 0 and sig = 0.5: the length scale is exp(mu + 3.5 sig^2) =
    // exp(0.875), the range exp(mu + 6.5 sig^2) = exp(1.625), and the volume (4 pi / 3) exp(3 mu +
    // 4.5 sig^2) = (4 pi / 3) exp(1.125).
    EXPECT_NEAR(model.LengthScale(1), c.lengthScale, c.lengthScale * c.tolerance) << c.name;
    // The range length scale is compared exactly, even for the gamma cases.
    EXPECT_EQ(model.RangeLengthScale(1), c.rangeLengthScale) << c.name;
    EXPECT_NEAR(model.MeanGrainVolume(1), c.grainVolume, c.grainVolume * c.tolerance) << c.name;
    EXPECT_EQ(model.Mu(1), c.mu) << c.name;
    EXPECT_EQ(model.Sig(1), c.sig) << c.name;
    EXPECT_EQ(model.VolumeFraction(1), c.vv) << c.name;
    EXPECT_EQ(model.VolumeFractionSq(1), c.vv * c.vv) << c.name;
    EXPECT_EQ(model.ComplementFraction(1), 1.0 - c.vv) << c.name;
    EXPECT_EQ(model.ComplementFractionSq(1), (1.0 - c.vv) * (1.0 - c.vv)) << c.name;
    // The density is what gives the volume fraction of a Boolean model.
    const double fraction = -std::expm1(-model.GrainDensity(1) * model.MeanGrainVolume(1));
    EXPECT_NEAR(fraction, c.vv, c.vv * 1e-15) << c.name;
  }
}

// A zero fraction gives -ln(1 - 0) = 0 for every law, so the density is exactly 0.
TEST(SetupModel, GivesAZeroDensityToAScaleWithoutGrains) {
  for (const std::int32_t law : {kLawConstant, kLawExponential, kLawGamma, kLawLogNormal}) {
    // Console output is captured so that it stays out of the test log; it is not checked here.
    ConsoleCapture console;
    const BooleanModel model = BuildModel(law, kOpUnion, {0.0, 0.3}, {1.0, 1.0}, {1.0, 1.0});
    EXPECT_EQ(model.GrainDensity(1), 0.0) << law;
  }
}

// A scale's values must have the same bits whether it sits among three scales or stands alone, so
// no value may depend on the other scales.
TEST(SetupModel, DerivesEachScaleAsIfItWereAlone) {
  const std::vector<double> vv = {0.15, 0.4, 0.05};
  const std::vector<double> mu = {0.5, 2.0, 1.5};
  const std::vector<double> sig = {0.8, 0.3, 1.7};
  for (const std::int32_t law : {kLawConstant, kLawExponential, kLawGamma, kLawLogNormal}) {
    const BooleanModel all = BuildModel(law, kOpUnion, vv, mu, sig);
    for (std::int32_t i = 1; i <= 3; ++i) {
      const BooleanModel alone = BuildModel(law, kOpSingle, {vv[i - 1]}, {mu[i - 1]}, {sig[i - 1]});
      EXPECT_EQ(all.GrainDensity(i), alone.GrainDensity(1)) << law << " " << i;
      EXPECT_EQ(all.LengthScale(i), alone.LengthScale(1)) << law << " " << i;
      EXPECT_EQ(all.RangeLengthScale(i), alone.RangeLengthScale(1)) << law << " " << i;
      EXPECT_EQ(all.MeanGrainVolume(i), alone.MeanGrainVolume(1)) << law << " " << i;
      EXPECT_EQ(all.ComplementFractionSq(i), alone.ComplementFractionSq(1)) << law << " " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// The combined set: these fractions are exact in binary, so every value is.

TEST(SetupModel, FormsTheCompositeFractionOfEachSetOperation) {
  const struct {
    const char* name;
    std::int32_t modOp;
    std::vector<double> vv;
    double p, pc, variance;
  } cases[] = {
      {"union of three", kOpUnion, {0.5, 0.25, 0.75}, 0.90625, 0.09375, 0.0849609375},
      {"intersection of three", kOpIntersection, {0.5, 0.25, 0.75}, 0.09375, 0.90625, 0.0849609375},
      {"(S1 n S2) u (Compl(S1) n S3)",
       kOpS1S2UnionNotS1S3,
       {0.5, 0.25, 0.75},
       0.453125,
       0.546875,
       0.247802734375},
      {"(S1 n S2) u S3", kOpS1S2UnionS3, {0.5, 0.25, 0.75}, 0.78125, 0.21875, 0.1708984375},
      {"union of two", kOpUnion, {0.5, 0.25}, 0.625, 0.375, 0.234375},
      {"intersection of two", kOpIntersection, {0.5, 0.25}, 0.125, 0.875, 0.109375},
      {"single of three (code 1)", kOpSingle, {0.5, 0.25, 0.75}, 0.5, 0.5, 0.25},
      {"single of three (code 0)", 0, {0.25, 0.5, 0.75}, 0.25, 0.75, 0.1875},
      {"single of three (code 6)", 6, {0.75, 0.25, 0.5}, 0.75, 0.25, 0.1875},
  };
  for (const auto& c : cases) {
    const std::vector<double> ones(c.vv.size(), 1.0);
    const BooleanModel model = BuildModel(kLawConstant, c.modOp, c.vv, ones, ones);
    // The arrays are indexed from 1, so entry Ns + 1 is the combined set, after the Ns scales.
    const std::int32_t k = model.Ns + 1;
    EXPECT_EQ(model.VolumeFraction(k), c.p) << c.name;
    EXPECT_EQ(model.ComplementFraction(k), c.pc) << c.name;
    EXPECT_EQ(model.VolumeFractionSq(k), c.p * c.p) << c.name;
    EXPECT_EQ(model.ComplementFractionSq(k), c.pc * c.pc) << c.name;
    EXPECT_EQ(model.Variance, c.variance) << c.name;
  }
}

// Every code other than 2 to 5 combines scale 1 alone, whatever Ns is.
TEST(SetupModel, IntegratesScaleOneAloneForTheSingleScaleOperation) {
  const BooleanModel alone = BuildModel(kLawExponential, kOpSingle, {0.3}, {0.7}, {0.0});
  // The other scales differ in fraction and mean, so a matching range shows that only scale 1
  // entered the integral.
  for (const std::int32_t modOp : {kOpSingle, 0, 6}) {
    const BooleanModel three =
        BuildModel(kLawExponential, modOp, {0.3, 0.6, 0.1}, {0.7, 2.0, 5.0}, {0.0, 0.0, 0.0});
    EXPECT_EQ(three.IntegralRange, alone.IntegralRange) << modOp;
  }
}

// A single constant-radius scale without grains: one sphere stands in.
TEST(SetupModel, TakesFixedValuesInTheDiluteCase) {
  const struct {
    const char* name;
    std::int32_t modOp;
    std::vector<double> vv;
  } cases[] = {
      {"zero", kOpSingle, {0.0}},
      {"negative zero", kOpSingle, {-0.0}},
      {"code 6", 6, {0.0}},
      {"scale 1 of two", kOpSingle, {0.0, 0.5}},
  };
  for (const auto& c : cases) {
    ConsoleCapture console;
    const std::vector<double> mu(c.vv.size(), 1.0);
    const BooleanModel model = BuildModel(kLawConstant, c.modOp, c.vv, mu, mu);
    const std::int32_t k = model.Ns + 1;
    // With mu = 1 the variance is the sphere volume 4 pi / 3 and the range its square, instead of
    // p (1 - p) = 0.
    EXPECT_EQ(model.Variance, kFourPiOverThreeDouble) << c.name;
    EXPECT_EQ(model.IntegralRange, kFourPiOverThreeDouble * kFourPiOverThreeDouble) << c.name;
    EXPECT_EQ(model.VolumeFraction(k), 0.0) << c.name;
    EXPECT_EQ(model.VolumeFractionSq(k), 0.0) << c.name;
    EXPECT_EQ(model.ComplementFraction(k), 1.0) << c.name;
    EXPECT_EQ(model.ComplementFractionSq(k), 1.0) << c.name;
    // The dilute case must print nothing.
    EXPECT_EQ(console.Text(), "") << c.name;
  }
  // Only the constant radius has this case: another law without grains has
  // the variance p (1 - p) = 0.
  {
    ConsoleCapture console;
    const BooleanModel exponential = BuildModel(kLawExponential, kOpSingle, {0.0}, {1.0}, {0.0});
    // The exponential law with a zero fraction takes the general path, so its variance is p (1 -
    // p) = 0.
    EXPECT_EQ(exponential.Variance, 0.0);
  }
  // A sphere of another radius: the variance is its volume, formed left to
  // right, and the range the volume's square.
  const BooleanModel other = BuildModel(kLawConstant, kOpSingle, {0.0}, {0.7}, {0.0});
  // The volume is built in the same left-to-right order as the model builds it, so the exact
  // comparison holds.
  const double volume = ((kFourPiOverThreeDouble * 0.7) * 0.7) * 0.7;
  EXPECT_EQ(other.Variance, volume);
  EXPECT_EQ(other.IntegralRange, volume * volume);
}

}  // namespace
