#include "model/combiners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/independent_sets.h"
#include "numerics/covariograms.h"

namespace {

using model_test::HandModel;
using model_test::HandScale;
using model_test::TwoPoint;

// Toy covariograms: Mu stands for the grain volume, Sig for a decay length.
double FlatCov(double /*r*/, double mu, double /*sig*/) {
  return mu;
}
double DecayingCov(double r, double mu, double sig) {
  return mu * std::exp(-r / sig);
}
double ZeroCov(double /*r*/, double /*mu*/, double /*sig*/) {
  return 0.0;
}
double NaNCov(double /*r*/, double /*mu*/, double /*sig*/) {
  return std::numeric_limits<double>::quiet_NaN();
}

struct CombinerCase {
  const char* name;
  Combiner combine;
  std::int32_t ns;     // scales it combines
  std::int32_t modOp;  // set operation it stands for
};

const CombinerCase kCombiners[] = {
    {"Single", CombineSingle, 1, kOpSingle},
    {"Union2", CombineUnion2, 2, kOpUnion},
    {"Union3", CombineUnion3, 3, kOpUnion},
    {"Intersection2", CombineIntersection2, 2, kOpIntersection},
    {"Intersection3", CombineIntersection3, 3, kOpIntersection},
    {"S1S2UnionS3", CombineS1S2UnionS3, 3, kOpS1S2UnionS3},
    {"S1S2UnionNotS1S3", CombineS1S2UnionNotS1S3, 3, kOpS1S2UnionNotS1S3},
};

// Three scales of the given fractions whose grains have the given volumes,
// with the density that makes lambda * volume = -ln(1 - vv).
BooleanModel ModelOfFractions(const std::vector<double>& vv, const std::vector<double>& volume,
                              const std::vector<double>& decay) {
  std::vector<HandScale> scales;
  for (std::size_t i = 0; i < vv.size(); ++i) {
    scales.push_back({vv[i], -std::log(1.0 - vv[i]) / volume[i], volume[i], decay[i]});
  }
  return HandModel(scales);
}

long double ReferenceCovariance(const CombinerCase& c, const BooleanModel& model, double r) {
  std::vector<TwoPoint> sets;
  for (std::int32_t i = 1; i <= c.ns; ++i) {
    const long double x =
        static_cast<long double>(model.GrainDensity(i)) * DecayingCov(r, model.Mu(i), model.Sig(i));
    sets.push_back(model_test::BooleanScale(model.VolumeFraction(i), x));
  }
  return model_test::Centred(model_test::Combined(c.modOp, sets));
}

// At r = 0 the covariogram is the grain volume and each combiner gives the
// variance p (1 - p) of its combined set.
TEST(Combiners, GiveTheVarianceAtZeroDistance) {
  const BooleanModel model =
      ModelOfFractions({0.1, 0.2, 0.3}, {kFourPiOverThree, 0.5, 33.5}, {1.0, 1.0, 1.0});
  const struct {
    const char* name;
    Combiner combine;
    double p;
  } cases[] = {
      {"Single", CombineSingle, 0.1},
      {"Union2", CombineUnion2, 1 - 0.9 * 0.8},
      {"Intersection2", CombineIntersection2, 0.1 * 0.2},
      {"Union3", CombineUnion3, 1 - 0.9 * 0.8 * 0.7},
      {"Intersection3", CombineIntersection3, 0.1 * 0.2 * 0.3},
      {"S1S2UnionS3", CombineS1S2UnionS3, 1 - (1 - 0.1 * 0.2) * 0.7},
      {"S1S2UnionNotS1S3", CombineS1S2UnionNotS1S3, 1 - (1 - 0.1 * 0.2) * (1 - 0.3 * 0.9)},
  };
  for (const auto& c : cases) {
    const double expected = c.p * (1 - c.p);
    const double ulp = std::nextafter(expected, 1.0) - expected;
    EXPECT_NEAR(c.combine(FlatCov, model, 0.0), expected, 8 * ulp) << c.name;
  }
}

// At any distance each combiner is the centred covariance of its set
// operation over independent scales, on both sides of the series switch.
TEST(Combiners, MatchIndependentSetsAtEveryDistance) {
  const std::vector<std::vector<double>> fractionSets = {{0.1, 0.2, 0.3}, {0.6, 0.45, 0.8}};
  for (const auto& vv : fractionSets) {
    const BooleanModel model = ModelOfFractions(vv, {1.0, 0.25, 8.0}, {0.5, 2.0, 1.0});
    for (const double r : {0.01, 0.7, 3.0, 40.0}) {
      for (const CombinerCase& c : kCombiners) {
        const long double expected = ReferenceCovariance(c, model, r);
        EXPECT_NEAR(c.combine(DecayingCov, model, r), static_cast<double>(expected), 2e-15)
            << c.name << " vv1=" << vv[0] << " r=" << r;
      }
    }
  }
}

// The per-scale term: x = lambda K picks the three-term series below 1e-5
// (negative x included) and exp(x) - 1 from 1e-5 on.
TEST(ScaleTerm, SwitchesFromSeriesToExponentialAtExactly1em5) {
  constexpr double kSwitch = 1e-5;
  const double justBelow = std::nextafter(kSwitch, 0.0);
  const struct {
    const char* name;
    double density;  // the covariogram returns 1, so x = density
    long double expected;
    double tolerance;
  } cases[] = {
      // The series is accurate to the last place just below the switch.
      {"just below", justBelow, std::expm1(static_cast<long double>(justBelow)), 2e-21},
      // exp(x) - 1 with a plain subtraction, not a dedicated expm1.
      {"at the switch", kSwitch, std::exp(kSwitch) - 1.0, 0.0},
      {"large", 0.75, std::expm1(0.75L), 3e-16},
      // A negative x takes the series x + x^2/2 + x^3/6, not exp(x) - 1.
      {"negative", -0.5, -0.5L + 0.125L - 0.125L / 6.0L, 1e-16},
      {"zero", 0.0, 0.0L, 0.0},
  };
  for (const auto& c : cases) {
    const BooleanModel model = HandModel({{0.5, c.density, 1.0, 1.0}});
    const double f = ScaleTerm(FlatCov, model, 1, 0.3);
    // The complement's square 0.25 scales the term exactly.
    EXPECT_NEAR(f, static_cast<double>(c.expected * 0.25L), c.tolerance) << c.name;
  }
  // The exponential form at the switch is not the accurate value: the test
  // above would not tell the two forms apart otherwise.
  ASSERT_NE(std::exp(kSwitch) - 1.0, std::expm1(kSwitch));
}

TEST(Combiners, ReturnExactZeroWhenEveryCovariogramVanishes) {
  const BooleanModel model = ModelOfFractions({0.1, 0.2, 0.3}, {1.0, 2.0, 3.0}, {1, 1, 1});
  for (const CombinerCase& c : kCombiners) {
    const double value = c.combine(ZeroCov, model, 1.5);
    EXPECT_EQ(value, 0.0) << c.name;
  }
}

TEST(Combiners, PassANaNCovariogramThrough) {
  const BooleanModel model = ModelOfFractions({0.1, 0.2, 0.3}, {1.0, 2.0, 3.0}, {1, 1, 1});
  for (const CombinerCase& c : kCombiners) {
    EXPECT_TRUE(std::isnan(c.combine(NaNCov, model, 1.5))) << c.name;
  }
}

// Empty and full scales reduce each combiner exactly to a simpler one.
TEST(Combiners, ReduceExactlyWhenAScaleIsEmptyOrFull) {
  const double r = 0.4;
  const HandScale s1{0.3, 0.2, 2.0, 1.0};
  const HandScale s2{0.45, 0.9, 1.5, 0.5};
  const HandScale s3{0.2, 0.05, 4.0, 2.0};
  const HandScale empty{0.0, 0.0, 3.0, 1.0};
  const HandScale full{1.0, 0.0, 3.0, 1.0};  // fraction 1 held without grains

  const BooleanModel secondEmpty = HandModel({s1, empty, s3});
  const double f1 = ScaleTerm(DecayingCov, secondEmpty, 1, r);
  EXPECT_EQ(CombineUnion2(DecayingCov, secondEmpty, r), f1);
  EXPECT_EQ(CombineIntersection2(DecayingCov, secondEmpty, r), 0.0);

  const BooleanModel firstEmpty = HandModel({empty, s2, s3});
  const double f3 = ScaleTerm(DecayingCov, firstEmpty, 3, r);
  EXPECT_EQ(CombineS1S2UnionS3(DecayingCov, firstEmpty, r), f3);
  EXPECT_EQ(CombineS1S2UnionNotS1S3(DecayingCov, firstEmpty, r), f3);

  const BooleanModel thirdEmpty = HandModel({s1, s2, empty});
  EXPECT_EQ(CombineUnion3(DecayingCov, thirdEmpty, r), CombineUnion2(DecayingCov, thirdEmpty, r));
  const BooleanModel thirdFull = HandModel({s1, s2, full});
  EXPECT_EQ(CombineIntersection3(DecayingCov, thirdFull, r),
            CombineIntersection2(DecayingCov, thirdFull, r));
}

// Each scale's covariogram is called once, in increasing scale order, with
// the distance the combiner received.
std::vector<double> calls;
double RecordingCov(double r, double mu, double /*sig*/) {
  calls.push_back(mu);
  calls.push_back(r);
  return 0.5;
}

TEST(Combiners, CallTheCovariogramOncePerScaleInOrder) {
  const BooleanModel model =
      HandModel({{0.1, 1.0, 1.0, 0.0}, {0.2, 1.0, 2.0, 0.0}, {0.3, 1.0, 3.0, 0.0}});
  for (const CombinerCase& c : kCombiners) {
    calls.clear();
    c.combine(RecordingCov, model, 0.625);
    std::vector<double> expected;
    for (std::int32_t i = 1; i <= c.ns; ++i) {
      expected.push_back(i);
      expected.push_back(0.625);
    }
    EXPECT_EQ(calls, expected) << c.name;
  }
}

TEST(Selection, PicksTheCombinerOfTheSetOperationAndScaleCount) {
  const struct {
    std::int32_t modOp;
    std::int32_t ns;
    Combiner expected;
  } cases[] = {
      {1, 1, CombineSingle},
      {1, 3, CombineSingle},
      {0, 2, CombineSingle},
      {6, 3, CombineSingle},
      {-1, 1, CombineSingle},
      {2, 2, CombineUnion2},
      {2, 3, CombineUnion3},
      {2, 1, nullptr},
      {2, 4, nullptr},
      {3, 2, CombineIntersection2},
      {3, 3, CombineIntersection3},
      {3, 0, nullptr},
      {3, 4, nullptr},
      {4, 3, CombineS1S2UnionNotS1S3},
      {4, 2, CombineS1S2UnionNotS1S3},
      {5, 3, CombineS1S2UnionS3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectCombiner(c.modOp, c.ns), c.expected) << c.modOp << " " << c.ns;
  }
}

TEST(Selection, PicksTheCovariogramOfTheRadiusLaw) {
  EXPECT_EQ(SelectCovariogram(0), CovSphere);
  EXPECT_EQ(SelectCovariogram(1), CovExponential);
  EXPECT_EQ(SelectCovariogram(2), CovGamma);
  EXPECT_EQ(SelectCovariogram(3), CovLogNormal);
  EXPECT_EQ(SelectCovariogram(4), CovSphere);
  EXPECT_EQ(SelectCovariogram(-1), CovSphere);
}

}  // namespace
