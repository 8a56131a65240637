/*
 * Tests the scattering step of a one-scale model. TabulateCovariance fills the covariance grid by
 * calling a combiner once per distance and mirroring the samples around the middle.
 * ComputeScattering turns that grid into wavenumbers and intensities. Each model is built by hand
 * with every grid element set to a sentinel, so the tests can see which elements a step writes.
 * Dilute cases are checked against a long double reference that samples one sphere's covariogram,
 * transforms it by direct sums, and takes a centred difference of the real parts.
 */
#include "model/scattering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

#include "model/boolean_model.h"
#include "platform/dft.h"
#include "support/console_capture.h"
#include "text/stop.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Any element still holding this value after a step was never written by it.
constexpr double kSentinel = -12345.5;

// A one-scale model filled by hand, with its grid allocated and every element
// set to a sentinel.
BooleanModel OneScaleModel(std::int32_t N, std::int32_t M, double radius) {
  // The fraction arrays hold Ns + 1 values with index 0 unused, the per-scale arrays hold Ns;
  // fraction 0 and density 0 describe a scale without grains.
  BooleanModel model;
  model.Ns = 1;
  model.Law = kLawConstant;
  model.ModOp = kOpSingle;
  model.N = N;
  model.M = M;
  const double volume = (4.0 / 3.0) * std::numbers::pi * radius * radius * radius;
  model.VolumeFraction.values = {0.0, 0.0};
  model.VolumeFractionSq.values = {0.0, 0.0};
  model.ComplementFraction.values = {1.0, 1.0};
  model.ComplementFractionSq.values = {1.0, 1.0};
  model.GrainDensity.values = {0.0};
  model.Mu.values = {radius};
  model.Sig.values = {0.0};
  model.LengthScale.values = {radius};
  model.RangeLengthScale.values = {radius};
  model.MeanGrainVolume.values = {volume};
  // The grain volume is one sphere's covariogram at r = 0, so Variance equals the grid's first
  // sample.
  model.Variance = volume;
  model.IntegralRange = volume * volume;
  // N + 2 doubles hold the interleaved transform X_0..X_{N/2}, which is N/2 + 1 complex values.
  model.CovGrid.data.reset(AllocateTransformArray(static_cast<std::size_t>(N) + 2));
  model.CovGrid.size = N + 2;
  for (std::int64_t i = 1; i <= model.CovGrid.size; ++i) model.CovGrid(i) = kSentinel;
  return model;
}

// ---- Tabulation -------------------------------------------------------------

struct Call {
  Covariogram cov;
  double r;
};
// Shared by the combiner below and cleared in SetUp, so each test sees only its own calls.
std::vector<Call> calls;

// Never evaluated; it is only passed along so the tests can check that the same pointer reaches
// the combiner.
double Unused(double, double, double) {
  return 0.0;
}

// Returns the distance itself, so that every element shows where it was sampled.
double DistanceCombiner(Covariogram cov, const BooleanModel&, double r) {
  calls.push_back({cov, r});
  return r;
}

class TabulationTest : public testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
};

TEST_F(TabulationTest, SixtyFourPointGridIsMirroredAroundItsMiddle) {
  // nFFT 6, mFFT 2: N 64, M 16, span 3, half length 32.
  const double L = 1.5;
  BooleanModel model = OneScaleModel(64, 16, L);
  model.Variance = 7.25;
  TabulateCovariance(32, 3, 65, model, DistanceCombiner, Unused);

  // The two ends take Variance instead of a combiner call at r = 0.
  EXPECT_EQ(model.CovGrid(1), 7.25);
  EXPECT_EQ(model.CovGrid(64), 7.25);
  for (std::int32_t i = 2; i <= 32; ++i) {
    // Element i is sampled at (i - 1) * 2 / span * L; with span 3, element 4 gives 3 * 2 / 3 = 2,
    // so r = 2L.
    EXPECT_EQ(model.CovGrid(i), ((static_cast<double>(i - 1) * 2.0) / 3.0) * L) << i;
  }
  for (std::int32_t k = 1; k <= 64; ++k) EXPECT_EQ(model.CovGrid(k), model.CovGrid(65 - k)) << k;
  // The sample at exactly twice the length scale, and the two middle elements.
  EXPECT_EQ(model.CovGrid(4), 2.0 * L);
  EXPECT_EQ(model.CovGrid(61), 2.0 * L);
  EXPECT_EQ(model.CovGrid(32), ((31.0 * 2.0) / 3.0) * L);
  EXPECT_EQ(model.CovGrid(33), model.CovGrid(32));
  // Elements N + 1 and N + 2 lie past the mirrored grid and stay untouched.
  EXPECT_EQ(model.CovGrid(65), kSentinel);
  EXPECT_EQ(model.CovGrid(66), kSentinel);

  // One evaluation per distance, in increasing order, with the covariogram handed on.
  ASSERT_EQ(calls.size(), 31u);
  for (std::size_t j = 0; j < calls.size(); ++j) {
    EXPECT_EQ(calls[j].cov, &Unused);
    EXPECT_EQ(calls[j].r, ((static_cast<double>(j + 1) * 2.0) / 3.0) * L);
  }
}

// With half length 1 there is no interior distance, so the combiner is never called and only
// elements 1 and 2 change.
TEST_F(TabulationTest, HalfLengthBelowTwoSetsOnlyTheEnds) {
  BooleanModel model = OneScaleModel(2, 1, 1.0);
  model.Variance = 3.0;
  TabulateCovariance(1, 0, 3, model, DistanceCombiner, Unused);
  EXPECT_EQ(model.CovGrid(1), 3.0);
  EXPECT_EQ(model.CovGrid(2), 3.0);
  EXPECT_EQ(model.CovGrid(3), kSentinel);
  EXPECT_EQ(model.CovGrid(4), kSentinel);
  EXPECT_TRUE(calls.empty());
}

// ---- Scattering: independent reference ---------------------------------------

// The covariogram of one sphere of radius R.
long double SphereCovariogram(long double r, long double R) {
  if (r > 2.0L * R) return 0.0L;
  return (4.0L / 3.0L) * std::numbers::pi_v<long double> *
         (R * R * R - 0.75L * R * R * r + r * r * r / 16.0L);
}

// What a grid of one sphere becomes: the mirrored samples, their transform by
// direct sums, and the intensities from the centred difference of the
// transform's real parts (undivided).
struct DiluteReference {
  std::vector<long double> transform;  // interleaved X_0..X_{N/2}
  std::vector<long double> intensity;  // I_1..I_{N/2-2}
};

// span = N / M - 1; for N 64 and M 8, span is 7 and sample 7 lands at 2 * 7 / 7 * R = 2R, where
// the covariogram reaches zero.
DiluteReference Reference(std::int32_t N, std::int32_t M, long double R) {
  const std::int32_t span = N / M - 1;
  std::vector<long double> x(static_cast<std::size_t>(N));
  for (std::int32_t n = 0; n < N / 2; ++n) {
    const long double r = (n * 2.0L / span) * R;
    x[n] = SphereCovariogram(r, R);
    x[N - 1 - n] = x[n];
  }
  DiluteReference ref;
  ref.transform.assign(static_cast<std::size_t>(N) + 2, 0.0L);
  for (std::int64_t j = 0; j <= N / 2; ++j) {
    for (std::int64_t n = 0; n < N; ++n) {
      // Reducing j * n modulo N keeps the angle below 2 pi, so the long double sine and cosine
      // stay accurate when j * n is large.
      const long double angle = 2.0L * std::numbers::pi_v<long double> * ((j * n) % N) / N;
      // Forward transform scaled by 1 / N with a negative imaginary exponent: real parts go to
      // even indices, imaginary parts to odd ones.
      ref.transform[2 * j] += x[n] * std::cos(angle) / N;
      ref.transform[2 * j + 1] -= x[n] * std::sin(angle) / N;
    }
  }
  const long double side = 2.0L * M * R;
  const long double W = side * side * side / (4.0L * std::numbers::pi_v<long double>);
  for (std::int32_t k = 1; k <= N / 2 - 2; ++k) {
    // I_k = -(Re X_{k+1} - Re X_{k-1}) * W / k, with W = (2 M R)^3 / (4 pi).
    ref.intensity.push_back(-(ref.transform[2 * (k + 1)] - ref.transform[2 * (k - 1)]) * W / k);
  }
  return ref;
}

long double LargestMagnitude(const std::vector<long double>& values) {
  long double largest = 0.0L;
  for (long double v : values) largest = std::max(largest, std::fabs(v));
  return largest;
}

// Single scale, constant radius, no grains: the grid holds one sphere's
// covariogram. Whether the intensities are divided by Variance depends on
// the set-operation code alone; a NaN density is no dilute case.
struct DiluteCase {
  std::int32_t modOp;
  double density;
  bool divided;
};

void PrintTo(const DiluteCase& c, std::ostream* os) {
  *os << "ModOp " << c.modOp << ", GrainDensity " << c.density;
}

class DiluteScatteringTest : public testing::TestWithParam<DiluteCase> {};

TEST_P(DiluteScatteringTest, MatchesDirectTransformOfOneSphere) {
  const DiluteCase c = GetParam();
  for (const std::int32_t N : {16, 64, 512}) {
    const std::int32_t M = N / 8;
    const double R = 1.75;
    BooleanModel model = OneScaleModel(N, M, R);
    model.ModOp = c.modOp;
    model.GrainDensity(1) = c.density;
    ComputeScattering(model);

    const DiluteReference ref = Reference(N, M, R);
    for (std::int32_t k = 1; k <= N / 2 - 1; ++k) {
      // Element k holds the wavenumber q_k = pi k / M.
      EXPECT_DOUBLE_EQ(model.CovGrid(k), std::numbers::pi * k / M) << "q, N " << N << " k " << k;
    }
    const double scale = c.divided ? model.Variance : 1.0;
    // The tolerance is relative to the largest reference intensity, so it scales with N and R.
    const double tolerance = 1e-12 * static_cast<double>(LargestMagnitude(ref.intensity)) / scale;
    for (std::int32_t k = 1; k <= N / 2 - 2; ++k) {
      EXPECT_NEAR(model.CovGrid(N / 2 + k), static_cast<double>(ref.intensity[k - 1]) / scale,
                  tolerance)
          << "I, N " << N << " k " << k;
    }
    // Elements the step does not store keep the transform's values.
    const double big = 1e-13 * static_cast<double>(LargestMagnitude(ref.transform));
    // Element N / 2 and elements N through N + 2 are not overwritten by wavenumbers or
    // intensities, so they must still match the transform.
    EXPECT_NEAR(model.CovGrid(N / 2), static_cast<double>(ref.transform[N / 2 - 1]), big);
    for (std::int32_t i = N; i <= N + 2; ++i) {
      EXPECT_NEAR(model.CovGrid(i), static_cast<double>(ref.transform[i - 1]), big) << i;
    }
  }
}

// Both signs of zero density under kOpSingle stay undivided, while codes 0 and 6, with the same
// single scale, are divided by Variance.
INSTANTIATE_TEST_SUITE_P(Cases, DiluteScatteringTest,
                         testing::Values(DiluteCase{kOpSingle, 0.0, false},
                                         DiluteCase{kOpSingle, -0.0, false},
                                         DiluteCase{0, 0.0, true}, DiluteCase{6, 0.0, true}));

TEST(Scattering, NaNDensityIsNoDiluteCase) {
  BooleanModel model = OneScaleModel(64, 8, 1.0);
  model.GrainDensity(1) = kNaN;
  ComputeScattering(model);
  // A NaN density does not count as dilute, and the NaN carries through into every intensity.
  for (std::int32_t k = 1; k <= 30; ++k) EXPECT_TRUE(std::isnan(model.CovGrid(32 + k))) << k;
}

TEST(Scattering, SingleScaleWithoutGrainsUnderEachLawStoresPositiveZeros) {
  // A grid of zeros; the undivided case keeps 0 / Variance = 0 / 0 away.
  for (const std::int32_t law : {kLawExponential, kLawGamma, kLawLogNormal}) {
    BooleanModel model = OneScaleModel(64, 8, 1.0);
    model.Law = law;
    model.Sig(1) = 0.5;
    // A zero Variance would make 0 / 0 if the step divided; the undivided case must yield +0, not
    // NaN or -0.
    model.Variance = 0.0;
    ComputeScattering(model);
    for (std::int32_t k = 1; k <= 30; ++k) {
      EXPECT_EQ(model.CovGrid(32 + k), 0.0) << law << " " << k;
      EXPECT_FALSE(std::signbit(model.CovGrid(32 + k))) << law << " " << k;
    }
  }
}

TEST(Scattering, GridsTooShortForIntensitiesKeepTheTransform) {
  // N 4: only q_1 is stored. N 2: nothing is stored.
  for (const std::int32_t N : {2, 4}) {
    BooleanModel model = OneScaleModel(N, 1, 1.0);
    ComputeScattering(model);
    const DiluteReference ref = Reference(N, 1, 1.0L);
    // With N 4 only q_1 in element 1 is written; with N 2 no element is written.
    const std::int32_t first = N == 4 ? 2 : 1;
    if (N == 4) {
      EXPECT_DOUBLE_EQ(model.CovGrid(1), std::numbers::pi);
    }
    for (std::int32_t i = first; i <= N + 2; ++i) {
      EXPECT_NEAR(model.CovGrid(i), static_cast<double>(ref.transform[i - 1]), 1e-14)
          << N << " " << i;
    }
  }
}

// ---- Stop on unsupported numbers of scales ------------------------------------

TEST(Scattering, UnionAndIntersectionStopWithoutScalesToCombine) {
  // Every scale count that union and intersection cannot combine, under every law, must stop the
  // run with the message and leave the whole grid at the sentinel, so the check comes before any
  // write.
  for (const std::int32_t modOp : {kOpUnion, kOpIntersection}) {
    for (const std::int32_t ns : {0, 1, 4}) {
      for (const std::int32_t law : {0, 1, 2, 3}) {
        BooleanModel model = OneScaleModel(16, 2, 1.0);
        model.ModOp = modOp;
        model.Ns = ns;
        model.Law = law;
        ConsoleCapture console;
        EXPECT_THROW(ComputeScattering(model), RunStopped);
        EXPECT_EQ(console.Text(), " Number of scales not implemented\r\n");
        for (std::int64_t i = 1; i <= model.CovGrid.size; ++i) {
          EXPECT_EQ(model.CovGrid(i), kSentinel) << modOp << " " << ns << " " << law << " " << i;
        }
      }
    }
  }
}

}  // namespace
