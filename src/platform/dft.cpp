#include "platform/dft.h"

#include <fftw3.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/stop.h"

// FFTW's own in-place real transform keeps twiddle tables of about one
// double per point while it runs, which would put the largest grids beyond
// the memory of the machines the program runs on. A complex transform of
// half the length over the same storage needs almost nothing besides the
// data, and one pass then splits its result into the real transform.

namespace {

// The double nearest 2 pi.
constexpr double kTwoPi = 6.283185307179586;

[[noreturn]] void CannotPlan(std::int32_t n) {
  FailRun("cannot prepare the Fourier transform of " + std::to_string(n) + " points");
}

// Frees the plan and the planner's own tables, so that what follows the
// transform has the memory back.
void DestroyPlan(fftw_plan plan) {
  fftw_destroy_plan(plan);
  fftw_cleanup();
}

// FFTW_ESTIMATE plans without trying the transform on the data, so the
// samples survive the planning.

// Odd lengths, which the program itself never uses.
void OddLengthTransform(double* data, std::int32_t n) {
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(n, data, reinterpret_cast<fftw_complex*>(data), FFTW_ESTIMATE);
  if (plan == nullptr) CannotPlan(n);
  fftw_execute(plan);
  DestroyPlan(plan);
}

// The unscaled transform Z_0..Z_{h-1} of the h complex values
// z_m = x_{2m} + i x_{2m+1}, in place.
void HalfLengthComplexTransform(double* data, std::int32_t n) {
  auto* z = reinterpret_cast<fftw_complex*>(data);
  fftw_plan plan = fftw_plan_dft_1d(n / 2, z, z, FFTW_FORWARD, FFTW_ESTIMATE);
  if (plan == nullptr) CannotPlan(n);
  fftw_execute(plan);
  DestroyPlan(plan);
}

// Turns Z_0..Z_{h-1} (h = n/2) into X_0..X_h of the n reals: with the
// transforms E and O of the even and odd samples,
//   E_k = (Z_k + conj Z_{h-k}) / 2,  O_k = -i (Z_k - conj Z_{h-k}) / 2,
//   X_k = E_k + w^k O_k,  X_{h-k} = conj(E_k - w^k O_k),  w = exp(-2 pi i / n),
// so each pair k, h - k is read and written in one step.
void SplitIntoRealTransform(double* data, std::int32_t n) {
  const std::int64_t h = n / 2;
  const double re0 = data[0];
  const double im0 = data[1];
  data[0] = re0 + im0;
  data[1] = 0.0;
  data[2 * h] = re0 - im0;
  data[2 * h + 1] = 0.0;
  for (std::int64_t k = 1, j = h - 1; k < j; ++k, --j) {
    const double zr = data[2 * k];
    const double zi = data[2 * k + 1];
    const double yr = data[2 * j];
    const double yi = data[2 * j + 1];
    const double er = 0.5 * (zr + yr);
    const double ei = 0.5 * (zi - yi);
    const double odd_r = 0.5 * (zi + yi);
    const double odd_i = -0.5 * (zr - yr);
    const double angle = (kTwoPi * static_cast<double>(k)) / static_cast<double>(n);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double tr = c * odd_r + s * odd_i;
    const double ti = c * odd_i - s * odd_r;
    data[2 * k] = er + tr;
    data[2 * k + 1] = ei + ti;
    data[2 * j] = er - tr;
    data[2 * j + 1] = ti - ei;
  }
  // The middle value pairs with itself: X_{h/2} = conj Z_{h/2}.
  if (h % 2 == 0 && h > 0) data[h + 1] = -data[h + 1];
}

}  // namespace

double* AllocateTransformArray(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(double)) return nullptr;
  return static_cast<double*>(fftw_malloc(count * sizeof(double)));
}

void FreeTransformArray(double* data) {
  fftw_free(data);
}

// Measured with FFTW 3.3 (FFTW_ESTIMATE, half-length complex plan, planning and
// execution): at most 0.45 MB up to 2^16 points, 2.3 MB at 2^19 (the most per
// point, 4.3 bytes), 9.1 MB at 2^28, 17.5 MB at 2^29 and 2^30. 4 MiB plus one
// byte per 16 points stays above that by a factor of 1.8 or more everywhere.
std::size_t TransformWorkspaceBytes(std::int32_t n) {
  constexpr std::size_t kFixed = std::size_t{4} << 20;
  return kFixed + static_cast<std::size_t>(n > 0 ? n : 0) / 16;
}

void RealForwardTransformInPlace(double* data, std::int32_t n) {
  if (n < 1) CannotPlan(n);
  if (n % 2 != 0) {
    OddLengthTransform(data, n);
  } else {
    HalfLengthComplexTransform(data, n);
    SplitIntoRealTransform(data, n);
  }
  // FFTW leaves the sums unscaled; the forward transform here carries 1/n.
  const double scale = 1.0 / static_cast<double>(n);
  const std::int64_t outputs = static_cast<std::int64_t>(n) + 2;
  for (std::int64_t i = 0; i < outputs; ++i) data[i] *= scale;
}
