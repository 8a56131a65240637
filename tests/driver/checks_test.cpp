/*
 * Drives CheckParameters through a table of cases, each one an edit to a valid single-scale
 * parameter set. For each case the test records the console bytes and the pauses asked for, and
 * notes whether RunStopped was thrown. It compares these, and the mFFT and ModOp left in the set,
 * against the case. Many cases apply several faults at once to fix which message comes first. Each
 * expected error line is followed by a 3000-millisecond pause, and the mFFT warning by a
 * 1000-millisecond one.
 */
#include "driver/checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

// NaN shows the two range checks behaving differently: a NaN radius passes, but a NaN fraction is
// refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// SmallestNFFTWraps expects mFFT to be left at 2147483644, which is the 32-bit wrap of this value
// minus 4.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// A complete, valid single-scale set: every case below changes what it tests.
ParameterSet Valid() {
  // Every check passes on these values. mFFT 4 is within nFFT-3 = 9, a single scale with law 0
  // needs no width, and each fraction lies in [0,1).
  ParameterSet params;
  params.nFFT = 12;
  params.mFFT = 4;
  params.Ns = 1;
  params.Law = 0;
  params.ModOp = 1;
  params.Vv = {0.1, 0.2, 0.3};
  params.Mu = {10.0, 5.0, 2.0};
  params.Sig = {0.0, 0.0, 0.0};
  // OUT is a 256-character blank-padded field; an all-blank field counts as missing even when
  // givenOUT is set.
  params.OUT = TextField("result.dat", 256);
  // The given flags are separate from the values, so clearing one makes the key missing whatever
  // value it holds.
  params.givenNFFT = params.givenMFFT = params.givenNs = params.givenOUT = true;
  return params;
}

// Comes before the line with the new mFFT. With nFFT 12, mFFT 9 (nFFT-3) stays and 10 becomes 8
// (nFFT-4). The new value is printed in a two-character field, so -1 and 12 fit and 2147483644
// shows as "**".
const std::string kWarning = "SPECIAL MESSAGE Warning : mFFT>nFFT-3, forced to nFFT-4\r\n";

// One row of the table: edit is applied to Valid(), and the other fields are what the call must
// produce.
struct CheckCase {
  const char* name;
  void (*edit)(ParameterSet&);
  std::string output;                // every console byte
  std::vector<std::int32_t> pauses;  // in milliseconds
  bool stops;
  // Compared even after a stop, so a lowering done before a later error stays visible.
  std::int32_t mFFT;   // as left, whether the run stops or not
  std::int32_t ModOp;  // as left
};

// googletest calls this to show a case in failure messages by its name instead of its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// The cases are grouped by check, and within a group the order of the expected messages pins the
// order of the checks. OneScaleMakesOperationSingle expects ModOp 3 to come back as 1 when Ns is
// 1, while NoScale stops with ModOp untouched.
const CheckCase kCases[] = {
    {"ValidPasses", [](ParameterSet&) {}, "", {}, false, 4, 1},
    // Keys without a usable default.
    {"MissingNFFT",
     [](ParameterSet& p) { p.givenNFFT = false; },
     "SPECIAL MESSAGE Error : missing parameter nFFT\r\n",
     {3000},
     true,
     4,
     1},
    {"MissingMFFT",
     [](ParameterSet& p) { p.givenMFFT = false; },
     "SPECIAL MESSAGE Error : missing parameter mFFT\r\n",
     {3000},
     true,
     4,
     1},
    {"MissingNs",
     [](ParameterSet& p) { p.givenNs = false; },
     "SPECIAL MESSAGE Error : missing parameter Ns\r\n",
     {3000},
     true,
     4,
     1},
    {"MissingOUT",
     [](ParameterSet& p) { p.givenOUT = false; },
     "SPECIAL MESSAGE Error : missing parameter OUT\r\n",
     {3000},
     true,
     4,
     1},
    {"BlankOUTIsMissing",
     [](ParameterSet& p) { p.OUT = std::string(256, ' '); },
     "SPECIAL MESSAGE Error : missing parameter OUT\r\n",
     {3000},
     true,
     4,
     1},
    {"FirstMissingIsReported",
     [](ParameterSet& p) { p.givenMFFT = p.givenOUT = p.givenNs = false; },
     "SPECIAL MESSAGE Error : missing parameter mFFT\r\n",
     {3000},
     true,
     4,
     1},
    {"MissingComesBeforeEveryOtherTest",
     [](ParameterSet& p) { p.mFFT = 20, p.Ns = 0, p.givenOUT = false; },
     "SPECIAL MESSAGE Error : missing parameter OUT\r\n",
     {3000},
     true,
     20,
     1},
    // Upper bound of mFFT.
    {"MFFTAtBoundStays", [](ParameterSet& p) { p.mFFT = 9; }, "", {}, false, 9, 1},
    {"MFFTAboveBoundLowered",
     [](ParameterSet& p) { p.mFFT = 10; },
     kWarning + "SPECIAL PARAM mFFT  8\r\n",
     {1000},
     false,
     8,
     1},
    {"MFFTLoweredToTwoDigits",
     [](ParameterSet& p) { p.nFFT = 16, p.mFFT = 20; },
     kWarning + "SPECIAL PARAM mFFT 12\r\n",
     {1000},
     false,
     12,
     1},
    {"MFFTLoweredBelowZeroThenNFFTRefused",
     [](ParameterSet& p) { p.nFFT = 3, p.mFFT = 1; },
     kWarning +
         "SPECIAL PARAM mFFT -1\r\nSPECIAL MESSAGE Error : nFFT must be between 4 and 30\r\n",
     {1000, 3000},
     true,
     -1,
     1},
    {"MFFTLoweredToZeroThenRefused",
     [](ParameterSet& p) { p.nFFT = 4, p.mFFT = 2; },
     kWarning + "SPECIAL PARAM mFFT  0\r\nSPECIAL MESSAGE Error : mFFT must be at least 1\r\n",
     {1000, 3000},
     true,
     0,
     1},
    {"SmallestNFFTWraps",
     [](ParameterSet& p) { p.nFFT = kMinInt, p.mFFT = 0; },
     kWarning +
         "SPECIAL PARAM mFFT **\r\nSPECIAL MESSAGE Error : nFFT must be between 4 and 30\r\n",
     {1000, 3000},
     true,
     2147483644,
     1},
    // The grid.
    {"SmallestGrid", [](ParameterSet& p) { p.nFFT = 4, p.mFFT = 1; }, "", {}, false, 1, 1},
    {"LargestGrid", [](ParameterSet& p) { p.nFFT = 30, p.mFFT = 27; }, "", {}, false, 27, 1},
    {"NFFTAbove30",
     [](ParameterSet& p) { p.nFFT = 31, p.mFFT = 4; },
     "SPECIAL MESSAGE Error : nFFT must be between 4 and 30\r\n",
     {3000},
     true,
     4,
     1},
    {"MFFTZero",
     [](ParameterSet& p) { p.mFFT = 0; },
     "SPECIAL MESSAGE Error : mFFT must be at least 1\r\n",
     {3000},
     true,
     0,
     1},
    {"MFFTNegative",
     [](ParameterSet& p) { p.mFFT = -5; },
     "SPECIAL MESSAGE Error : mFFT must be at least 1\r\n",
     {3000},
     true,
     -5,
     1},
    // Number of scales and set operation.
    {"NoScale",
     [](ParameterSet& p) { p.Ns = 0, p.ModOp = 3; },
     "SPECIAL MESSAGE Error : Ns must be 1, 2 or 3\r\n",
     {3000},
     true,
     4,
     3},
    {"FourScales",
     [](ParameterSet& p) { p.Ns = 4; },
     "SPECIAL MESSAGE Error : Ns must be 1, 2 or 3\r\n",
     {3000},
     true,
     4,
     1},
    {"OneScaleMakesOperationSingle", [](ParameterSet& p) { p.ModOp = 3; }, "", {}, false, 4, 1},
    {"TwoScalesWithThirdScaleOperation",
     [](ParameterSet& p) { p.Ns = 2, p.ModOp = 5, p.Mu[0] = 0.0; },
     "SPECIAL MESSAGE Please use Union-Intersection with nscale=3\r\n",
     {3000},
     true,
     4,
     5},
    {"TwoScalesWithOperation4",
     [](ParameterSet& p) { p.Ns = 2, p.ModOp = 4; },
     "SPECIAL MESSAGE Please use Union-Intersection with nscale=3\r\n",
     {3000},
     true,
     4,
     4},
    {"ThreeScalesWithOperation5",
     [](ParameterSet& p) { p.Ns = 3, p.ModOp = 5; },
     "",
     {},
     false,
     4,
     5},
    {"TwoScalesUnion", [](ParameterSet& p) { p.Ns = 2, p.ModOp = 2; }, "", {}, false, 4, 2},
    // Radius-law parameters.
    {"GammaSecondRadius",
     [](ParameterSet& p) {
       // Scale 1 has radius 2.0 and passes. Scale 2 has radius 0, which law 2 refuses, and its
       // number is printed in a two-character field as " 2".
       p.Ns = 2, p.ModOp = 2, p.Law = 2, p.Mu = {2.0, 0.0, 1.0}, p.Sig = {0.5, 0.5, 0.5};
     },
     "SPECIAL MESSAGE Error : negative radius for scale  2\r\n",
     {3000},
     true,
     4,
     2},
    {"GammaRadiusBeforeWidth",
     [](ParameterSet& p) { p.Law = 2, p.Mu[0] = 0.0, p.Sig[0] = 0.0; },
     "SPECIAL MESSAGE Error : negative radius for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"GammaWidth",
     [](ParameterSet& p) { p.Law = 2, p.Sig[0] = -1.0; },
     "SPECIAL MESSAGE Error : negative sigma for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"LogNormalAnyMu",
     [](ParameterSet& p) { p.Law = 3, p.Mu[0] = -1.5, p.Sig[0] = 0.3; },
     "",
     {},
     false,
     4,
     1},
    {"LogNormalZeroSigma",
     [](ParameterSet& p) { p.Law = 3, p.Sig[0] = 0.0; },
     "SPECIAL MESSAGE Error : negative sigma for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"ConstantIgnoresSigma",
     [](ParameterSet& p) { p.Mu[0] = 5.0, p.Sig[0] = -1.0; },
     "",
     {},
     false,
     4,
     1},
    {"ExponentialZeroRadius",
     [](ParameterSet& p) { p.Law = 1, p.Mu[0] = 0.0; },
     "SPECIAL MESSAGE Error : negative radius for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"NaNRadiusPasses", [](ParameterSet& p) { p.Mu[0] = kNaN; }, "", {}, false, 4, 1},
    {"ThirdScaleUntestedWithTwo",
     [](ParameterSet& p) { p.Ns = 2, p.ModOp = 2, p.Mu[2] = -1.0, p.Vv[2] = 5.0; },
     "",
     {},
     false,
     4,
     2},
    // Volume fractions.
    {"FractionOne",
     [](ParameterSet& p) { p.Vv[0] = 1.0; },
     "SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"NegativeFractionOfScale3",
     [](ParameterSet& p) { p.Ns = 3, p.ModOp = 2, p.Vv[2] = -0.1; },
     "SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale  3\r\n",
     {3000},
     true,
     4,
     2},
    {"NaNFraction",
     [](ParameterSet& p) { p.Vv[0] = kNaN; },
     "SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"RadiusErrorBeforeFractionError",
     [](ParameterSet& p) { p.Mu[0] = 0.0, p.Vv[0] = 2.0; },
     "SPECIAL MESSAGE Error : negative radius for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    // Fractions too small to give a grain. 1 - x rounds to 1 exactly when
    // x <= 2^-54, the tie at 2^-54 going to the even 1.
    {"FractionAtRoundingLimitGivesNoGrain",
     [](ParameterSet& p) { p.Vv[0] = 0x1p-54; },
     "SPECIAL MESSAGE Error : volume fraction too small for scale  1\r\n",
     {3000},
     true,
     4,
     1},
    {"FractionAboveRoundingLimitPasses",
     [](ParameterSet& p) { p.Vv[0] = std::nextafter(0x1p-54, 1.0); },
     "",
     {},
     false,
     4,
     1},
    {"TinyFractionOfScale2AnyLaw",
     [](ParameterSet& p) {
       // 2^-54 is about 5.55e-17, so 1e-17 leaves 1 - Vv at exactly 1 and scale 2 has no grain,
       // under law 1 as under law 0.
       p.Ns = 2, p.ModOp = 2, p.Law = 1, p.Vv = {0.5, 1e-17, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction too small for scale  2\r\n",
     {3000},
     true,
     4,
     2},
    {"RangeOfEveryScaleBeforeTinyFraction",
     [](ParameterSet& p) {
       // Scale 1 is tiny, yet the range error of scale 2 is reported, so the range of every scale
       // is checked before any tiny fraction.
       p.Ns = 2, p.ModOp = 2, p.Vv = {1e-17, 1.5, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale  2\r\n",
     {3000},
     true,
     4,
     2},
    {"TinyFractionBeforeEmptyCombinedSet",
     [](ParameterSet& p) {
       // Both used scales are tiny and the union would be empty, but the tiny fraction of scale 1
       // is reported first; Vv3 is unused with Ns 2.
       p.Ns = 2, p.ModOp = 2, p.Vv = {1e-17, 1e-17, 0.5};
     },
     "SPECIAL MESSAGE Error : volume fraction too small for scale  1\r\n",
     {3000},
     true,
     4,
     2},
    // An empty combined set, and the one case where it is valid; a fraction
    // of exactly 0 is no tiny fraction.
    {"DiluteSingleSphere", [](ParameterSet& p) { p.Vv[0] = 0.0; }, "", {}, false, 4, 1},
    {"DiluteNegativeZero", [](ParameterSet& p) { p.Vv[0] = -0.0; }, "", {}, false, 4, 1},
    {"DiluteWithUnusedScales",
     [](ParameterSet& p) {
       // With ModOp 1 and law 0, all-zero fractions pass even though Ns is 3.
       p.Ns = 3, p.ModOp = 1, p.Vv = {0.0, 0.0, 0.0};
     },
     "",
     {},
     false,
     4,
     1},
    {"EmptySingleScaleOtherLaw",
     [](ParameterSet& p) { p.Law = 1, p.Vv[0] = 0.0; },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     1},
    {"EmptyUnion",
     [](ParameterSet& p) {
       // A Vv3 of 0.5 does not save the union, since Ns 2 leaves scale 3 unused.
       p.Ns = 2, p.ModOp = 2, p.Vv = {0.0, 0.0, 0.5};
     },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     2},
    // Each scale has grains, but 1 - Vv1 Vv2 rounds to 1: the combined set
    // is still empty.
    {"Operation5OfSmallFractionsIsEmpty",
     [](ParameterSet& p) {
       // Each 1e-10 lies above 2^-54 and passes the tiny check, but their product 1e-20 lies below
       // it.
       p.Ns = 3, p.ModOp = 5, p.Vv = {1e-10, 1e-10, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     5},
    {"UnionWithOneFraction",
     [](ParameterSet& p) {
       // One nonzero fraction is enough for a union.
       p.Ns = 2, p.ModOp = 2, p.Vv = {0.0, 0.2, 0.0};
     },
     "",
     {},
     false,
     4,
     2},
    {"EmptyIntersection",
     [](ParameterSet& p) {
       // A zero fraction for scale 3 empties the intersection, although scales 1 and 2 hold 0.5.
       p.Ns = 3, p.ModOp = 3, p.Vv = {0.5, 0.5, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     3},
    {"EmptyOperation4",
     [](ParameterSet& p) {
       // Under operation 4, a fraction of 0.5 for scale 1 alone leaves the combined set empty.
       p.Ns = 3, p.ModOp = 4, p.Vv = {0.5, 0.0, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     4},
    {"Operation4WithThirdScale",
     [](ParameterSet& p) {
       // Scale 3 alone, at 0.3, is enough under operation 4.
       p.Ns = 3, p.ModOp = 4, p.Vv = {0.0, 0.0, 0.3};
     },
     "",
     {},
     false,
     4,
     4},
    {"EmptyOperation5",
     [](ParameterSet& p) {
       // Under operation 5, a Vv1 of 0 makes the product Vv1 Vv2 zero whatever Vv2 is.
       p.Ns = 3, p.ModOp = 5, p.Vv = {0.0, 0.5, 0.0};
     },
     "SPECIAL MESSAGE Error : volume fraction of the combined set is 0\r\n",
     {3000},
     true,
     4,
     5},
    {"Operation5",
     [](ParameterSet& p) {
       // 0.5 times 0.5 gives 0.25, so the combined set is not empty and the case passes with Vv3
       // at 0.
       p.Ns = 3, p.ModOp = 5, p.Vv = {0.5, 0.5, 0.0};
     },
     "",
     {},
     false,
     4,
     5},
};

// A parameterised fixture with no state of its own; each case builds a fresh Valid() set.
class CheckCaseTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCaseTest, WritesPausesAndStopsExactly) {
  const CheckCase& c = GetParam();
  ParameterSet params = Valid();
  c.edit(params);
  ConsoleCapture console;
  PauseRecorder pauses;
  bool stopped = false;
  try {
    CheckParameters(params);
  } catch (const RunStopped&) {
    stopped = true;
  }
  // These expectations run whether or not the call stopped, so a case that stops still checks its
  // output and the mFFT and ModOp left.
  EXPECT_EQ(console.Text(), c.output);
  EXPECT_EQ(pauses.Pauses(), c.pauses);
  EXPECT_EQ(stopped, c.stops);
  EXPECT_EQ(params.mFFT, c.mFFT);
  EXPECT_EQ(params.ModOp, c.ModOp);
}

// The case names become the test names, so each must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ParameterChecks, CheckCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return info.param.name;
                         });

}  // namespace
