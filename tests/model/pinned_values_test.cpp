// Bit-exact values of the combiners and of the intensity step. The grouping
// of every formula is part of its result: a regrouped sum or product changes
// the last bits of some grid values, and only a comparison with == sees it.
//
// The expected values were evaluated with Python, step by step in IEEE double
// from the formulas, one rounded operation at a time, with math.exp and
// math.log from the same C library; the per-scale values of the model were
// derived there from its parameters too. pinned_values.py beside this file
// re-derives the rows. The inputs keep every intermediate normal, so
// flush-to-zero does not touch them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <vector>

#include "model/boolean_model.h"
#include "model/build_model.h"
#include "model/combiners.h"
#include "model/scattering.h"
#include "numerics/covariograms.h"
#include "support/console_capture.h"

namespace {

using model_test::BuildModel;

// ---- Combiners ----------------------------------------------------------------

// Three scales under the exponential radius law.
const std::vector<double> kFractions = {0.4, 0.25, 0.15};
const std::vector<double> kMeanRadii = {0.4, 0.9, 1.6};
const double kDensities[] = {0x1.4533a21ba4686p-2, 0x1.014182e705694p-6, 0x1.9dd9dec7c887ep-10};

// Every scale takes exp(x) - 1 at 1.1; at 12 scale 1 takes the series below
// x = 1e-5 and the others exp(x) - 1; at 50 every scale takes the series.
const double kDistances[] = {1.1, 12.0, 50.0};

struct PinnedCombiner {
  const char* name;
  Combiner combine;
  double expected[3];  // at kDistances
};

const PinnedCombiner kPinnedCombiners[] = {
    {"CombineSingle",
     CombineSingle,
     {0x1.6718aaf3d0dfbp-4, 0x1.00b6671db512cp-21, 0x1.51bcd094d3b9cp-88}},
    {"CombineUnion2",
     CombineUnion2,
     {0x1.b335d3d1c25eep-4, 0x1.516bab651489p-12, 0x1.a5a1f92fc4253p-41}},
    {"CombineUnion3",
     CombineUnion3,
     {0x1.be8e9836f8108p-4, 0x1.e5636fd3df0b9p-10, 0x1.26b8a35c6625p-25}},
    {"CombineIntersection2",
     CombineIntersection2,
     {0x1.2ef097d0a2206p-5, 0x1.2bbdec176a245p-13, 0x1.76c8dd7fcacadp-42}},
    {"CombineIntersection3",
     CombineIntersection3,
     {0x1.782db8049d8bp-8, 0x1.611a79390d547p-14, 0x1.d1ba1fc85fbbep-30}},
    {"CombineS1S2UnionS3",
     CombineS1S2UnionS3,
     {0x1.d7ddc67f46738p-4, 0x1.ae9c5e545adfep-8, 0x1.26b7949437b5cp-23}},
    {"CombineS1S2UnionNotS1S3",
     CombineS1S2UnionNotS1S3,
     {0x1.268636ff6352p-4, 0x1.40aea2c1cad8dp-9, 0x1.a864ee78f99fcp-25}},
};

TEST(PinnedValues, CombinersGiveTheBitsOfTheStepByStepEvaluation) {
  ConsoleCapture console;
  const BooleanModel model =
      BuildModel(kLawExponential, kOpS1S2UnionNotS1S3, kFractions, kMeanRadii, {0.0, 0.0, 0.0});
  for (std::int32_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(model.GrainDensity(i), kDensities[i - 1]) << "scale " << i;
  }
  for (const PinnedCombiner& c : kPinnedCombiners) {
    for (std::size_t d = 0; d < std::size(kDistances); ++d) {
      const double value = c.combine(CovExponential, model, kDistances[d]);
      EXPECT_EQ(value, c.expected[d]) << c.name << ", r = " << kDistances[d] << ": "
                                      << std::hexfloat << value << " instead of " << c.expected[d];
    }
  }
  EXPECT_EQ(console.Text(), "");
}

// ---- Intensity step -------------------------------------------------------------

constexpr std::int32_t kN = 16;
constexpr double kVariance = 0.21;

// q_k * L for k = 1..7; M is 4 in every model of the builder.
const double kPinnedQ[] = {0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0, 0x1.2d97c7f3321d2p+1,
                           0x1.921fb54442d18p+1, 0x1.f6a7a2955385ep+1, 0x1.2d97c7f3321d2p+2,
                           0x1.5fdbbe9bba775p+2};

struct PinnedIntensities {
  const char* name;
  double vv;      // a single scale without grains keeps its intensities undivided
  double radius;  // the constant radius, so LengthScale(1)
  double re[kN / 2];
  double stored[kN / 2 - 2];  // I_k, divided by kVariance in the divided case
};

const PinnedIntensities kPinnedIntensities[] = {
    {"divided",
     0.3,
     1.27,
     {0.61, 0.47, 0.29, 0.133, 0.052, 0.0171, 0.0049, 0.00113},
     {0x1.fcb342549bc4ep+6, 0x1.0bdcca86f39f4p+6, 0x1.f876082d80defp+4, 0x1.707d5eed9bb72p+3,
      0x1.df3213fcc1d69p+1, 0x1.0ecc4f991268cp+0}},
    {"undivided",
     0.0,
     0.42,
     {2.7, 1.9, 0.83, -0.21, -0.37, 0.095, 0.31, -0.044},
     {0x1.69449e958146fp+2, 0x1.97a24da1d90e4p+1, 0x1.351b39a79e869p+0, -0x1.d7631e52d1c07p-3,
      -0x1.a462775ed7985p-2, 0x1.1e7044c9683bfp-4}},
};

TEST(PinnedValues, IntensityStepGivesTheBitsOfTheStepByStepEvaluation) {
  for (const PinnedIntensities& c : kPinnedIntensities) {
    BooleanModel model = BuildModel(kLawConstant, kOpSingle, {c.vv}, {c.radius}, {0.0}, kN);
    ASSERT_EQ(model.LengthScale(1), c.radius);
    ASSERT_EQ(model.M, 4);
    // The divisor of the divided case, set alike in the undivided one, where
    // it must stay unused.
    model.Variance = kVariance;
    // The transform's real parts; an imaginary part that were read would
    // turn an intensity into a NaN.
    for (std::int32_t j = 0; j <= kN / 2; ++j) {
      model.CovGrid(2 * j + 1) = j < kN / 2 ? c.re[j] : std::numeric_limits<double>::quiet_NaN();
      model.CovGrid(2 * j + 2) = std::numeric_limits<double>::quiet_NaN();
    }
    DeriveIntensities(model);
    for (std::int32_t k = 1; k <= kN / 2 - 1; ++k) {
      EXPECT_EQ(model.CovGrid(k), kPinnedQ[k - 1]) << c.name << ", q, k = " << k;
    }
    for (std::int32_t k = 1; k <= kN / 2 - 2; ++k) {
      const double value = model.CovGrid(kN / 2 + k);
      EXPECT_EQ(value, c.stored[k - 1]) << c.name << ", I, k = " << k << ": " << std::hexfloat
                                        << value << " instead of " << c.stored[k - 1];
    }
  }
}

}  // namespace
