#include "model/boolean_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <string>

#include "model/integral_range.h"
#include "numerics/covariograms.h"
#include "numerics/gamma.h"
#include "platform/dft.h"
#include "text/stop.h"

void GridDeleter::operator()(double* data) const {
  FreeTransformArray(data);
}

namespace {

// 8 pi as formed in double arithmetic from the double pi.
constexpr double kEightPi = 25.132741228718345;

// The three moments of a radius law that the model keeps per scale.
struct GrainMoments {
  double lengthScale;       // E[R^4] / E[R^3]
  double rangeLengthScale;  // E[R^7] / E[R^6]
  double meanGrainVolume;   // (4 pi / 3) E[R^3]
};

// Each law's closed forms; every product runs left to right.
GrainMoments ConstantMoments(double mu, double /*sig*/) {
  return {mu, mu, ((kFourPiOverThree * mu) * mu) * mu};
}

GrainMoments ExponentialMoments(double mu, double /*sig*/) {
  return {4.0 * mu, 7.0 * mu, ((kEightPi * mu) * mu) * mu};
}

// The two gamma ratios go through the log-gamma series on purpose, although
// the first one has the closed form (sig + 3) * mu.
GrainMoments GammaMoments(double mu, double sig) {
  const double logGamma4 = LogGamma(4.0 + sig);
  const double logGamma3 = LogGamma(3.0 + sig);
  const double logGamma0 = LogGamma(sig);
  return {std::exp(logGamma4 - logGamma3) * mu, (sig + 6.0) * mu,
          (((std::exp(logGamma3 - logGamma0) * kFourPiOverThree) * mu) * mu) * mu};
}

GrainMoments LogNormalMoments(double mu, double sig) {
  return {std::exp(((3.5 * sig) * sig) + mu), std::exp(((6.5 * sig) * sig) + mu),
          std::exp((3.0 * mu) + ((4.5 * sig) * sig)) * kFourPiOverThree};
}

using MomentsOfRadiusLaw = GrainMoments (*)(double mu, double sig);

MomentsOfRadiusLaw MomentsOfLaw(std::int32_t law) {
  switch (law) {
    case kLawExponential:
      return ExponentialMoments;
    case kLawGamma:
      return GammaMoments;
    case kLawLogNormal:
      return LogNormalMoments;
    default:
      return ConstantMoments;
  }
}

void CreateArray(IndexedArray& array, std::int64_t count) {
  array.values.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0.0);
}

// What the grid is, for the message when it cannot be had: "the covariance
// grid of 2^30 points".
std::string GridPurpose(std::int64_t N) {
  std::string points = std::to_string(N);
  if (N > 0 && std::has_single_bit(static_cast<std::uint64_t>(N))) {
    points = "2^" + std::to_string(std::countr_zero(static_cast<std::uint64_t>(N)));
  }
  return "the covariance grid of " + points + " points";
}

void CreateGrid(CovarianceGrid& grid, std::int32_t N) {
  grid.data.reset();
  grid.room.reset();
  grid.size = 0;
  const std::int64_t count = std::max<std::int64_t>(std::int64_t{N} + 2, 0);
  if (count == 0) return;
  double* data = AllocateTransformArray(static_cast<std::size_t>(count));
  if (data == nullptr) {
    FailAllocation(static_cast<double>(count) * static_cast<double>(sizeof(double)),
                   GridPurpose(N));
  }
  grid.data.reset(data);
  grid.size = count;
  // The transform's own tables, and after them the intensities of N/2 - 2
  // doubles: the one is released before the other is taken.
  const std::size_t room = std::max(TransformWorkspaceBytes(N),
                                    static_cast<std::size_t>(std::max(N / 2, 0)) * sizeof(double));
  grid.room.reset(new (std::nothrow) char[room]);
  if (grid.room == nullptr) {
    FailAllocation(static_cast<double>(room), "the transform of " + GridPurpose(N));
  }
}

// Fills elements 1..Ns of the ten per-scale arrays.
void SetupScales(BooleanModel& model, const std::vector<double>& Vv, const std::vector<double>& Mu,
                 const std::vector<double>& Sig) {
  const auto moments = MomentsOfLaw(model.Law);
  for (std::int32_t i = 1; i <= model.Ns; ++i) {
    const double vv = Vv[i - 1];
    model.VolumeFraction(i) = vv;
    model.VolumeFractionSq(i) = vv * vv;
    model.ComplementFraction(i) = 1.0 - vv;
    model.ComplementFractionSq(i) = model.ComplementFraction(i) * model.ComplementFraction(i);
    model.Mu(i) = Mu[i - 1];
    model.Sig(i) = Sig[i - 1];
    const GrainMoments m = moments(model.Mu(i), model.Sig(i));
    model.LengthScale(i) = m.lengthScale;
    model.RangeLengthScale(i) = m.rangeLengthScale;
    model.MeanGrainVolume(i) = m.meanGrainVolume;
    // A constant-radius scale without grains keeps an exact zero density;
    // the other laws get their zero from the formula.
    if (model.Law == kLawConstant && vv == 0.0) {
      model.GrainDensity(i) = 0.0;
    } else {
      model.GrainDensity(i) = MeanCoverage(vv) / model.MeanGrainVolume(i);
    }
  }
}

}  // namespace

double MeanCoverage(double vv) {
  return -std::log(1.0 - vv);
}

void SetupModel(BooleanModel& model, std::int32_t N, std::int32_t M, std::int32_t LogScale,
                std::int32_t AbsScale, std::int32_t Law, std::int32_t Ns, std::int32_t ModOp,
                const std::vector<double>& Vv, const std::vector<double>& Mu,
                const std::vector<double>& Sig, const std::string& OUT) {
  const std::int64_t scales = Ns;
  CreateArray(model.VolumeFraction, scales + 1);
  CreateArray(model.VolumeFractionSq, scales + 1);
  CreateArray(model.ComplementFraction, scales + 1);
  CreateArray(model.ComplementFractionSq, scales + 1);
  CreateArray(model.GrainDensity, scales);
  CreateArray(model.Mu, scales);
  CreateArray(model.Sig, scales);
  CreateArray(model.LengthScale, scales);
  CreateArray(model.RangeLengthScale, scales);
  CreateArray(model.MeanGrainVolume, scales);
  CreateGrid(model.CovGrid, N);

  model.N = N;
  model.M = M;
  model.LogScale = LogScale;
  model.AbsScale = AbsScale;
  model.Law = Law;
  model.ModOp = ModOp;
  model.Ns = Ns;
  model.OUT = OUT;

  // The reader maps every law to 0..3; any other code derives nothing.
  if (Law < kLawConstant || Law > kLawLogNormal) return;

  SetupScales(model, Vv, Mu, Sig);
  SetupComposite(model);
}

void FreeModel(BooleanModel& model) {
  model.CovGrid.data.reset();
  model.CovGrid.room.reset();
  model.CovGrid.size = 0;
  for (IndexedArray* array :
       {&model.VolumeFraction, &model.VolumeFractionSq, &model.ComplementFraction,
        &model.ComplementFractionSq, &model.GrainDensity, &model.Mu, &model.Sig, &model.LengthScale,
        &model.RangeLengthScale, &model.MeanGrainVolume}) {
    array->values.clear();
    array->values.shrink_to_fit();
  }
}
