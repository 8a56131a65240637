#include "numerics/gauss_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "model/boolean_model.h"
#include "numerics/covariograms.h"
#include "numerics/long_double_quadrature.h"
#include "support/console_capture.h"

namespace {

// The integration only hands the model on, so a default record will do. It is
// never destroyed: its destructor belongs to the model library, which these
// tests do not link.
const BooleanModel& ToyModel() {
  static const BooleanModel* const model = new BooleanModel();
  return *model;
}

// What every toy combiner notes about its calls.
struct CallLog {
  int calls = 0;
  bool sawOtherModel = false;
  bool sawOtherCovariogram = false;
  std::vector<double> points;
};
CallLog callLog;

void Note(Covariogram cov, const BooleanModel& model, double r) {
  ++callLog.calls;
  if (&model != &ToyModel()) callLog.sawOtherModel = true;
  if (cov != &CovSphere) callLog.sawOtherCovariogram = true;
  callLog.points.push_back(r);
}

int power = 0;
double Zero(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return 0.0;
}
double Three(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return 3.0;
}
double Power(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return std::pow(r, power);
}
double Gaussian(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return std::exp(-r * r);
}
double Exponential(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return std::exp(-r);
}
double NotANumber(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  return std::numeric_limits<double>::quiet_NaN();
}
// 1 and 2 alternately between 64 jumps at (j + 1/3) / 64 on [0, 1]: no jump
// ever lies on or near a bisection point, and every piece is exact for the rule.
double Steps(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  const int jumpsBelow = static_cast<int>(std::floor(r * 64 - 1.0 / 3)) + 1;
  return 1.0 + (jumpsBelow % 2 == 0 ? 0 : 1);
}

// Picks out single nodes: 1 at +-target, `weightAtProbe` at probe, else 0.
double target = 0;
double probe = 0;
double weightAtProbe = 0;
int nonZeroReturns = 0;
double Picker(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  if (std::fabs(r) == target) {
    ++nonZeroReturns;
    return 1.0;
  }
  if (r == probe) {
    ++nonZeroReturns;
    return weightAtProbe;
  }
  return 0.0;
}

// 1e6 left of -1; on [-1, 1] 1, and 2 at +-target.
double Cliff(Covariogram cov, const BooleanModel& model, double r) {
  Note(cov, model, r);
  if (r < -1) return 1e6;
  return std::fabs(r) == target ? 2.0 : 1.0;
}

class GaussInt20Test : public ::testing::Test {
 protected:
  void SetUp() override { callLog = CallLog(); }
  void TearDown() override {
    EXPECT_FALSE(callLog.sawOtherModel) << "the model was not handed on as given";
    EXPECT_FALSE(callLog.sawOtherCovariogram) << "the covariogram was not handed on as given";
  }
  static double Integrate(Combiner combine, double a, double b, double eps) {
    return GaussInt20(combine, &CovSphere, ToyModel(), a, b, eps);
  }
  ConsoleCapture console_;
};

// The test's own long-double rule is right: weights sum to the interval's
// length and the rule integrates x^38 exactly.
TEST(LegendreReferenceTest, IsTheTwentyPointRule) {
  const LegendreRule& rule = ReferenceRule();
  ASSERT_EQ(rule.nodes.size(), 20u);
  long double sum = 0;
  long double moment = 0;
  for (std::size_t k = 0; k < 20; ++k) {
    sum += rule.weights[k];
    moment += rule.weights[k] * std::pow(rule.nodes[k], 38);
    EXPECT_NEAR(static_cast<double>(rule.nodes[k] + rule.nodes[19 - k]), 0.0, 1e-18);
  }
  EXPECT_NEAR(static_cast<double>(sum), 2.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(moment), 2.0 / 39, 1e-17);
}

// On [-1, 1] the rule's abscissae are the nodes themselves, +x_k then -x_k.
TEST_F(GaussInt20Test, NodesAreTheLegendreRootsInFullDoublePrecision) {
  Integrate(Zero, -1.0, 1.0, 1e-6);
  const LegendreRule& rule = ReferenceRule();
  ASSERT_GE(callLog.points.size(), 20u);
  for (std::size_t k = 0; k < 10; ++k) {
    const double node = static_cast<double>(rule.nodes[10 + k]);
    EXPECT_EQ(callLog.points[2 * k], node) << "node " << k + 1;
    EXPECT_EQ(callLog.points[2 * k + 1], -node) << "node " << k + 1;
  }
}

// On [-3, 1] the second half is [-1, 1]. The picker makes that half's
// estimate 2 x_k^2 w_k and gives the whole interval's probe node the value
// that makes the first estimate agree, so the half is accepted and returned.
TEST_F(GaussInt20Test, WeightsAreTheLegendreWeightsInFullDoublePrecision) {
  const LegendreRule& rule = ReferenceRule();
  for (std::size_t k = 0; k < 10; ++k) {
    const double node = static_cast<double>(rule.nodes[10 + k]);
    const double weight = static_cast<double>(rule.weights[10 + k]);
    target = node;
    probe = -1.0 + 2.0 * node;
    const double square = node * node;
    weightAtProbe = square / (probe * probe);
    nonZeroReturns = 0;
    const double result = Integrate(Picker, -3.0, 1.0, 0.01);
    EXPECT_EQ(nonZeroReturns, 3) << "node " << k + 1;
    EXPECT_EQ(result, (square + square) * weight) << "node " << k + 1;
  }
}

// With the picker of the previous test, the whole interval's estimate is made
// to differ from its halves' by a chosen share: the halves are accepted (and
// returned) up to a hundredth of the precision; otherwise the next pass splits
// [-1, 1] again, where no node hits, and the result is 0.
TEST_F(GaussInt20Test, AcceptsHalvesThatAgreeToAHundredthOfThePrecision) {
  struct Case {
    double eps, share;
    bool accepted;
  };
  const Case cases[] = {
      {1e-4, 0.5e-6, true},
      {1e-4, 2e-6, false},  // tolerance 1e-6
      {0.5, 0.5e-4, true},
      {0.5, 2e-4, false},  // held at 0.01: tolerance 1e-4
  };
  const double node = static_cast<double>(ReferenceRule().nodes[12]);
  const double weight = static_cast<double>(ReferenceRule().weights[12]);
  const double square = node * node;
  for (const Case& c : cases) {
    target = node;
    probe = -1.0 + 2.0 * node;
    weightAtProbe = (1 + c.share) * square / (probe * probe);
    const double result = Integrate(Picker, -3.0, 1.0, c.eps);
    EXPECT_EQ(result, c.accepted ? (square + square) * weight : 0.0)
        << "eps " << c.eps << ", share " << c.share;
  }
}

// Second pass: [-3, -1] is accepted with its 26e6 / 3; the halves of [-1, 1]
// (2/3) miss the heavier nodes of its estimate and are not accepted, but they
// are only 8e-8 of the total, below eps: the result leaves them out.
TEST_F(GaussInt20Test, LeavesOutTheUnacceptedRemainderOfTheLastPass) {
  target = static_cast<double>(ReferenceRule().nodes[10]);
  const double result = Integrate(Cliff, -3.0, 1.0, 1e-4);
  EXPECT_NEAR(result, 26e6 / 3, 1e-6);
  EXPECT_EQ(callLog.calls, 20 + 3 * 40);
}

TEST_F(GaussInt20Test, IsExactForPolynomialsUpToTheRulesDegree) {
  // g(r) = r^(power + 2), degrees 2 to 39.
  for (power = 0; power <= 37; ++power) {
    callLog.calls = 0;
    const double a = 0.25;
    const double b = 2.0;
    const long double n = power + 3;
    const long double exact = (std::pow(2.0L, n) - std::pow(0.25L, n)) / n;
    const double result = Integrate(Power, a, b, 1e-13);
    EXPECT_NEAR(result / static_cast<double>(exact), 1.0, 2e-15) << "degree " << power + 2;
    EXPECT_EQ(callLog.calls, 60) << "degree " << power + 2;
  }
}

TEST_F(GaussInt20Test, ConstantAndZeroIntegrandsTakeOnePass) {
  struct Case {
    const char* name;
    Combiner combine;
    double a, b, expected;
  };
  const Case cases[] = {
      {"constant 3", Three, 0.5, 4.0, 64.0 - 0.125},  // 3 (b^3 - a^3) / 3
      {"zero", Zero, 0.0, 7.0, 0.0},
      {"empty interval", Three, 2.0, 2.0, 0.0},
  };
  for (const Case& c : cases) {
    callLog.calls = 0;
    EXPECT_NEAR(Integrate(c.combine, c.a, c.b, 1e-6), c.expected, 1e-14 * c.expected) << c.name;
    EXPECT_EQ(callLog.calls, 60) << c.name;
  }
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(GaussInt20Test, ReachesTheRequestedPrecisionOnSmoothDecayingIntegrands) {
  struct Case {
    const char* name;
    Combiner combine;
    double b;
    long double exact;
  };
  const Case cases[] = {
      // The integral of r^2 exp(-r^2) over [0, infinity); the tail beyond 10 is below 1e-40.
      {"Gaussian", Gaussian, 10.0, std::sqrt(kPiLong) / 4},
      // The integral of r^2 exp(-r) over [0, 50].
      {"exponential", Exponential, 50.0, 2 - std::exp(-50.0L) * (2500 + 100 + 2)},
  };
  for (const Case& c : cases) {
    for (const double eps : {1e-3, 1e-6, 1e-9, 1e-12}) {
      const double result = Integrate(c.combine, 0.0, c.b, eps);
      EXPECT_LE(std::fabs((result - c.exact) / c.exact), eps) << c.name << ", eps " << eps;
    }
  }
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(GaussInt20Test, HoldsThePrecisionBetweenItsLimits) {
  struct Case {
    double requested, effective;
  };
  const Case cases[] = {
      {0.5, 0.01},
      {1e-20, 1e-13},
      {0.0, 1e-13},
      {std::numeric_limits<double>::quiet_NaN(), 1e-13},
  };
  for (const Case& c : cases) {
    callLog.calls = 0;
    const double requested = Integrate(Exponential, 0.0, 200.0, c.requested);
    const int requestedCalls = callLog.calls;
    callLog.calls = 0;
    const double effective = Integrate(Exponential, 0.0, 200.0, c.effective);
    EXPECT_EQ(requested, effective) << "eps " << c.requested;
    EXPECT_EQ(requestedCalls, callLog.calls) << "eps " << c.requested;
  }
  // The two limits really differ in effort.
  callLog.calls = 0;
  Integrate(Exponential, 0.0, 200.0, 0.01);
  const int coarseCalls = callLog.calls;
  callLog.calls = 0;
  Integrate(Exponential, 0.0, 200.0, 1e-13);
  EXPECT_LT(coarseCalls, callLog.calls);
}

// The whole 512-character message, blank-padded, as one free-form line: six
// lines of a blank and 79 characters, and a seventh of a blank and 38.
std::string GiveUpLines(const std::string& text) {
  std::string lines = " " + text + std::string(79 - text.size(), ' ') + "\r\n";
  for (int line = 2; line <= 6; ++line) lines += " " + std::string(79, ' ') + "\r\n";
  return lines + " " + std::string(38, ' ') + "\r\n";
}

TEST_F(GaussInt20Test, GivesUpWhenThePassWouldNeed512Intervals) {
  // Nothing is ever accepted: the list doubles each pass, and the 256th
  // interval of the ninth pass finds the next list full after 511 splits.
  const double result = Integrate(NotANumber, 0.0, 1.0, 1e-6);
  EXPECT_EQ(result, 0.0);
  EXPECT_EQ(console_.Text(), GiveUpLines("GaussInt20 : Precision not reached 512, Nint=256"));
  EXPECT_EQ(callLog.calls, 20 + 511 * 40);
}

TEST_F(GaussInt20Test, GivesUpAfter1000Splits) {
  // Passes 1 to 7 split every interval (each holds a jump); from pass 8 on
  // 128 intervals are examined and the 64 holding a jump are split again.
  // The count passes 1000 in the fourteenth pass.
  const double result = Integrate(Steps, 0.0, 1.0, 1e-6);
  EXPECT_EQ(console_.Text(), GiveUpLines("GaussInt20 : Precision not reached1001, Nint=128"));
  EXPECT_EQ(callLog.calls, 20 + 1000 * 40);
  // Only the accepted pieces are summed: less than the integral of g = r^2 (1 or 2).
  long double exact = 0;
  long double from = 0;
  for (int j = 0; j <= 64; ++j) {
    const long double to = j < 64 ? (j + 1.0L / 3) / 64 : 1.0L;
    exact += (j % 2 == 0 ? 1 : 2) * (to * to * to - from * from * from) / 3;
    from = to;
  }
  EXPECT_GT(result, 0.0);
  EXPECT_LT(result, static_cast<double>(exact));
}

}  // namespace
