#include "platform/dft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct TransformArrayDeleter {
  void operator()(double* data) const { FreeTransformArray(data); }
};
using TransformArray = std::unique_ptr<double[], TransformArrayDeleter>;

TransformArray MakeArray(std::size_t count) {
  TransformArray array(AllocateTransformArray(count));
  EXPECT_NE(array, nullptr);
  return array;
}

// X_j = (1/n) sum_k x_k exp(-2 pi i j k / n), summed directly in long double
// with the angles taken from a table of the n roots of unity.
std::vector<long double> DirectTransform(const std::vector<double>& x) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<long double> cosine(static_cast<std::size_t>(n));
  std::vector<long double> sine(static_cast<std::size_t>(n));
  for (std::int64_t m = 0; m < n; ++m) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * m / n;
    cosine[m] = std::cos(angle);
    sine[m] = std::sin(angle);
  }
  std::vector<long double> out(static_cast<std::size_t>(n + 2));
  for (std::int64_t j = 0; j <= n / 2; ++j) {
    long double re = 0.0L;
    long double im = 0.0L;
    for (std::int64_t k = 0; k < n; ++k) {
      const std::int64_t m = (j * k) % n;
      re += x[k] * cosine[m];
      im -= x[k] * sine[m];
    }
    out[2 * j] = re / n;
    out[2 * j + 1] = im / n;
  }
  return out;
}

class RealForwardTransformTest : public testing::TestWithParam<std::int32_t> {};

TEST_P(RealForwardTransformTest, MatchesDirectSumInPackedLayout) {
  const std::int32_t n = GetParam();
  std::mt19937_64 random(static_cast<std::uint64_t>(n));
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> input(static_cast<std::size_t>(n));
  for (double& x : input) x = value(random);

  TransformArray data = MakeArray(static_cast<std::size_t>(n) + 2);
  for (std::int32_t k = 0; k < n; ++k) data[k] = input[k];
  data[n] = 12345.0;  // scratch elements: must be overwritten
  data[n + 1] = -6789.0;
  RealForwardTransformInPlace(data.get(), n);

  const std::vector<long double> expected = DirectTransform(input);
  // Rounding of an FFT grows like log n; the inputs are of order 1 and the
  // outputs of order 1/sqrt(n).
  const double tolerance = 1e-15 * (std::log2(static_cast<double>(n)) + 1.0);
  const std::int32_t outputs = 2 * (n / 2 + 1);
  for (std::int32_t i = 0; i < outputs; ++i) {
    EXPECT_NEAR(data[i], static_cast<double>(expected[i]), tolerance) << "element " << i;
  }
  // X_0, and X_{n/2} for even n, are real for real input.
  EXPECT_EQ(data[1], 0.0);
  if (n % 2 == 0) {
    EXPECT_EQ(data[n + 1], 0.0);
  }
}

// Powers of two as the program uses them, even lengths whose half is odd or
// even but no power of two, and odd lengths.
INSTANTIATE_TEST_SUITE_P(Lengths, RealForwardTransformTest,
                         testing::Values(2, 4, 8, 16, 64, 1024, 4096, 6, 12, 30, 1000, 1, 15));

TEST(RealForwardTransform, MirroredSequenceGivesCosineSumsScaledByOneOverN) {
  // The covariance grid's own shape: x_k = x_{n-1-k}. Then
  // X_j = exp(i pi j / n) (1/n) sum_t f(t) cos(2 pi j t / n) over the
  // half-integer offsets t, so Re X_j = cos(pi j / n) * (real sum).
  const std::int32_t n = 256;
  TransformArray data = MakeArray(n + 2);
  std::vector<double> half(n / 2);
  for (std::int32_t k = 0; k < n / 2; ++k) half[k] = std::exp(-0.1 * k);
  for (std::int32_t k = 0; k < n / 2; ++k) {
    data[k] = half[k];
    data[n - 1 - k] = half[k];
  }
  RealForwardTransformInPlace(data.get(), n);
  for (std::int32_t j = 0; j <= n / 2; ++j) {
    long double sum = 0.0L;
    for (std::int32_t k = 0; k < n / 2; ++k) {
      sum += 2.0L * half[k] * std::cos(2.0L * std::numbers::pi_v<long double> * j * (k + 0.5L) / n);
    }
    const long double phase = std::numbers::pi_v<long double> * j / n;
    EXPECT_NEAR(data[2 * j], static_cast<double>(std::cos(phase) * sum / n), 1e-15) << j;
    EXPECT_NEAR(data[2 * j + 1], static_cast<double>(std::sin(phase) * sum / n), 1e-15) << j;
  }
}

TEST(TransformArray, IsAlignedForVectorCode) {
  for (std::size_t count : {1u, 3u, 18u, 4098u}) {
    TransformArray array = MakeArray(count);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.get()) % 16, 0u) << count;
  }
}

TEST(TransformArray, RefusesACountBeyondTheAddressSpace) {
  EXPECT_EQ(AllocateTransformArray(static_cast<std::size_t>(-1) / 4), nullptr);
}

}  // namespace
