/*
 * Derives the combined set's volume fractions, Variance and IntegralRange from the per-scale
 * arrays, which SetupScales must fill first. SetupComposite writes element Ns + 1 of the four
 * fraction arrays from CombineFractions. It then takes either the dilute shortcut or sets Variance
 * = p * pc before calling IRange, which divides by that Variance.
 */
#include "model/integral_range.h"

#include "model/combiners.h"
#include "numerics/covariograms.h"
#include "numerics/gauss_int.h"
#include "text/lines.h"

namespace {

// 4 pi as formed in double arithmetic from the double pi.
constexpr double kFourPi = 12.566370614359172;

}  // namespace

double IRange(Combiner combine, Covariogram cov, const BooleanModel& model) {
  const double eps = 1e-6;
  double a = 0.0;
  // With RangeLengthScale(1) = 1 the pieces run over [0, 2], [2, 10], [10, 50] and so on.
  double b = 2.0 * model.RangeLengthScale(1);
  double I = GaussInt20(combine, cov, model, a, b, eps);
  std::int32_t k = 0;
  // Each piece reaches five times as far as the one before. The quotient is
  // signed on purpose, and a NaN ends the loop as well.
  double quotient = 0.0;
  do {
    k = k + 1;
    a = b;
    b = 5.0 * b;
    const double piece = GaussInt20(combine, cov, model, a, b, eps);
    I = I + piece;
    quotient = piece / I;
  } while (quotient > 1e-6 && k < 21);
  if (k > 20) WriteFreeFormLine("Warning : IRange, Precision not reached");
  // Reads the Variance that SetupComposite stored just before the call.
  return (I * kFourPi) / model.Variance;
}

CombinedFractions CombineFractions(std::int32_t modOp, std::span<const double> Vv) {
  // The running products over the scales, in increasing order; 1 - Vv(i) is
  // the scale's stored complement.
  double fractionProduct = 1.0;
  double complementProduct = 1.0;
  // Both products run over every scale, but only Union and Intersection read them.
  for (const double vv : Vv) {
    fractionProduct = fractionProduct * vv;
    complementProduct = complementProduct * (1.0 - vv);
  }
  switch (modOp) {
    case kOpUnion:
      return {1.0 - complementProduct, complementProduct};
    case kOpIntersection:
      return {fractionProduct, 1.0 - fractionProduct};
    case kOpS1S2UnionNotS1S3: {
      // Reads Vv[0] to Vv[2], so the span must hold at least three scales; the default case needs
      // one.
      const double pc = (1.0 - (Vv[0] * Vv[1])) * ((1.0 - Vv[2]) + (Vv[0] * Vv[2]));
      return {1.0 - pc, pc};
    }
    case kOpS1S2UnionS3: {
      const double pc = (1.0 - (Vv[0] * Vv[1])) * (1.0 - Vv[2]);
      return {1.0 - pc, pc};
    }
    default:
      return {Vv[0], 1.0 - Vv[0]};
  }
}

bool IsDiluteCase(std::int32_t law, std::int32_t modOp, double Vv1) {
  return law == kLawConstant && IsSingleScaleOperation(modOp) && Vv1 == 0.0;
}

void SetupComposite(BooleanModel& model) {
  // Covers elements 1..Ns only, leaving out the composite element written below.
  const std::span<const double> scales(model.VolumeFraction.values.data(),
                                       static_cast<std::size_t>(model.Ns));
  const auto [p, pc] = CombineFractions(model.ModOp, scales);
  const std::int32_t composite = model.Ns + 1;
  model.VolumeFraction(composite) = p;
  model.VolumeFractionSq(composite) = p * p;
  model.ComplementFraction(composite) = pc;
  model.ComplementFractionSq(composite) = pc * pc;

  if (IsDiluteCase(model.Law, model.ModOp, model.VolumeFraction(1))) {
    const double L = model.LengthScale(1);
    // Under the constant law LengthScale(1) is mu, so this is the volume of one sphere of radius
    // mu.
    model.Variance = ((kFourPiOverThree * L) * L) * L;
    model.IntegralRange = model.MeanGrainVolume(1) * model.MeanGrainVolume(1);
    return;
  }
  model.Variance = p * pc;
  model.IntegralRange =
      IRange(SelectCombiner(model.ModOp, model.Ns), SelectCovariogram(model.Law), model);
}
