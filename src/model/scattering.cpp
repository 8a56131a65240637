#include "model/scattering.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "model/combiners.h"
#include "platform/dft.h"
#include "text/lines.h"
#include "text/stop.h"

namespace {

// The double nearest 2 pi.
constexpr double kTwoPi = 6.283185307179586;

// Radius-law codes that do not fall back to the constant radius.
bool IsRadiusDistribution(std::int32_t law) {
  return law >= kLawExponential && law <= kLawLogNormal;
}

// The dilute case: one constant-radius scale without grains. Its grid holds
// the covariogram of a single sphere, which CombineSingle would scale to zero.
bool IsDilute(const BooleanModel& model) {
  return IsSingleScaleOperation(model.ModOp) && !IsRadiusDistribution(model.Law) &&
         model.GrainDensity(1) == 0.0;
}

// A combiner that returns the bare covariogram of scale 1.
double BareCovariogram(Covariogram cov, const BooleanModel& model, double r) {
  return cov(r, model.Mu(1), model.Sig(1));
}

// A single scale without grains, under any radius law, keeps its intensities
// undivided: its Variance is 0, or in the dilute case the volume of the one
// sphere, whose curve is wanted as it is.
bool IsUndivided(const BooleanModel& model) {
  return model.ModOp == kOpSingle && model.GrainDensity(1) == 0.0;
}

// Storage for `count` doubles; ends the run with the size it needed.
std::unique_ptr<double[]> AllocateWork(std::int64_t count) {
  const auto size = static_cast<std::size_t>(count > 0 ? count : 0);
  std::unique_ptr<double[]> work(new (std::nothrow) double[size > 0 ? size : 1]);
  if (!work) {
    FailAllocation(static_cast<double>(size) * static_cast<double>(sizeof(double)),
                   "the scattering intensities");
  }
  return work;
}

}  // namespace

void DeriveIntensities(BooleanModel& model) {
  const std::int32_t half = model.N / 2;
  const std::int64_t count = static_cast<std::int64_t>(half) - 2;
  // Every intensity is formed before the grid is overwritten; they need only
  // their own N/2 - 2 doubles, not a second grid.
  std::unique_ptr<double[]> intensity = AllocateWork(count);
  const double L = model.LengthScale(1);
  const double D = static_cast<double>(model.M) + static_cast<double>(model.M);
  const double W = (((((((L * L) * L) * D) * D) * D) / kTwoPi) * 0.5);
  auto& grid = model.CovGrid;
  for (std::int64_t k = 1; k <= count; ++k) {
    intensity[k - 1] = 0.0 - (((grid(2 * k + 3) - grid(2 * k - 1)) * W) / static_cast<double>(k));
  }
  const bool undivided = IsUndivided(model);
  for (std::int64_t k = 1; k <= static_cast<std::int64_t>(half) - 1; ++k) {
    grid(k) = (static_cast<double>(k) * kTwoPi) / D;
  }
  for (std::int64_t k = 1; k <= count; ++k) {
    grid(half + k) = undivided ? intensity[k - 1] : intensity[k - 1] / model.Variance;
  }
}

void TabulateCovariance(std::int32_t count, std::int32_t span, std::int32_t mirror,
                        BooleanModel& model, Combiner combine, Covariogram cov) {
  model.CovGrid(1) = model.Variance;
  model.CovGrid(mirror - 1) = model.Variance;
  if (count < 2) return;
  // Each distance is evaluated once and stored in both mirror elements.
  for (std::int32_t i = 2; i <= count; ++i) {
    const double r =
        ((static_cast<double>(i - 1) * 2.0) / static_cast<double>(span)) * model.LengthScale(1);
    const double value = combine(cov, model, r);
    model.CovGrid(i) = value;
    model.CovGrid(mirror - i) = value;
  }
}

void ComputeScattering(BooleanModel& model) {
  const std::int32_t span = model.N / model.M - 1;
  const std::int32_t mirror = model.N + 1;
  const std::int32_t half = model.N / 2;

  Combiner combine = SelectCombiner(model.ModOp, model.Ns);
  if (combine == nullptr) {
    WriteFreeFormLine("Number of scales not implemented");
    StopRun();
  }
  // The dilute case has the constant radius, so its covariogram is CovSphere.
  const Covariogram cov = SelectCovariogram(model.Law);
  if (IsDilute(model)) combine = BareCovariogram;
  // A front end reading the console sees every line before the long part.
  Console().flush();
  TabulateCovariance(half, span, mirror, model, combine, cov);

  model.CovGrid.room.reset();  // the transform and the intensities take its place
  RealForwardTransformInPlace(model.CovGrid.data.get(), model.N);
  DeriveIntensities(model);
}
