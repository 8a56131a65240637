#include "model/combiners.h"

#include <cmath>

#include "numerics/covariograms.h"

// Every formula below keeps its grouping: a regrouped sum or product changes
// the last bits of the covariance, and with them the tabulated curve.

double ScaleTerm(Covariogram cov, const BooleanModel& model, std::int32_t i, double r) {
  // Below this x the three-term series is used: exp(x) - 1 would lose digits.
  constexpr double kSeriesLimit = 1e-5;
  constexpr double kOneSixth = 0.16666666666666666;
  const double K = cov(r, model.Mu(i), model.Sig(i));
  const double x = model.GrainDensity(i) * K;
  if (x < kSeriesLimit) {
    return (((((kOneSixth * x) + 0.5) * x) * x) + x) * model.ComplementFractionSq(i);
  }
  // A NaN lands here and passes through.
  return (std::exp(x) - 1.0) * model.ComplementFractionSq(i);
}

namespace {

// Two independent sets X and Y with centred covariances fX and fY. Given the
// squared complement fractions sX and sY it is the covariance of the union;
// given the squared volume fractions, that of the intersection.
inline double CombineTwo(double fX, double fY, double sX, double sY) {
  return ((sY + fY) * fX) + (fY * sX);
}

// Three independent sets, the same rule applied twice, in the grouping that
// fixes the last bits of the result.
inline double CombineThree(double f1, double f2, double f3, double s1, double s2, double s3) {
  const double T = s3 + f3;
  return (((T * s2) + (f2 * T)) * f1) + (((f2 * T) + (f3 * s2)) * s1);
}

// Scales 1 and 2 (or 1 to 3) by the rule that `squares` selects: the
// squared complement fractions for the union, the squared volume fractions
// for the intersection.
double TwoScales(Covariogram cov, const BooleanModel& model, double r,
                 const IndexedArray& squares) {
  const double f1 = ScaleTerm(cov, model, 1, r);
  const double f2 = ScaleTerm(cov, model, 2, r);
  return CombineTwo(f1, f2, squares(1), squares(2));
}

double ThreeScales(Covariogram cov, const BooleanModel& model, double r,
                   const IndexedArray& squares) {
  const double f1 = ScaleTerm(cov, model, 1, r);
  const double f2 = ScaleTerm(cov, model, 2, r);
  const double f3 = ScaleTerm(cov, model, 3, r);
  return CombineThree(f1, f2, f3, squares(1), squares(2), squares(3));
}

}  // namespace

double CombineSingle(Covariogram cov, const BooleanModel& model, double r) {
  return ScaleTerm(cov, model, 1, r);
}

double CombineUnion2(Covariogram cov, const BooleanModel& model, double r) {
  return TwoScales(cov, model, r, model.ComplementFractionSq);
}

double CombineIntersection2(Covariogram cov, const BooleanModel& model, double r) {
  return TwoScales(cov, model, r, model.VolumeFractionSq);
}

double CombineUnion3(Covariogram cov, const BooleanModel& model, double r) {
  return ThreeScales(cov, model, r, model.ComplementFractionSq);
}

double CombineIntersection3(Covariogram cov, const BooleanModel& model, double r) {
  return ThreeScales(cov, model, r, model.VolumeFractionSq);
}

namespace {

// The terms of both mixed operations: scales 1 and 3 and the intersection
// A = S1 n S2 with its complement fraction.
struct MixedTerms {
  double f1;
  double f3;
  double fA;
  double vcA;
};

MixedTerms MixedTermsAt(Covariogram cov, const BooleanModel& model, double r) {
  const double f1 = ScaleTerm(cov, model, 1, r);
  const double f2 = ScaleTerm(cov, model, 2, r);
  const double f3 = ScaleTerm(cov, model, 3, r);
  const double fA = CombineTwo(f1, f2, model.VolumeFractionSq(1), model.VolumeFractionSq(2));
  const double vcA = 1.0 - (model.VolumeFraction(1) * model.VolumeFraction(2));
  return {f1, f3, fA, vcA};
}

}  // namespace

// (S1 n S2) u S3: the union of A with S3, taken as independent.
double CombineS1S2UnionS3(Covariogram cov, const BooleanModel& model, double r) {
  const MixedTerms t = MixedTermsAt(cov, model, r);
  return CombineTwo(t.f3, t.fA, model.ComplementFractionSq(3), t.vcA * t.vcA);
}

// (S1 n S2) u (Compl(S1) n S3): the union of A and B = Compl(S1) n S3,
// taken as independent although both involve S1.
double CombineS1S2UnionNotS1S3(Covariogram cov, const BooleanModel& model, double r) {
  const MixedTerms t = MixedTermsAt(cov, model, r);
  // Compl(S1) has fraction Vc(1) and, like S1, the centred covariance f1.
  const double fB =
      CombineTwo(t.f1, t.f3, model.ComplementFractionSq(1), model.VolumeFractionSq(3));
  const double vcB = 1.0 - (model.VolumeFraction(3) * model.ComplementFraction(1));
  return CombineTwo(t.fA, fB, t.vcA * t.vcA, vcB * vcB);
}

bool IsSingleScaleOperation(std::int32_t modOp) {
  return modOp < kOpUnion || modOp > kOpS1S2UnionS3;
}

Combiner SelectCombiner(std::int32_t modOp, std::int32_t ns) {
  switch (modOp) {
    case kOpUnion:
      return ns == 2 ? CombineUnion2 : ns == 3 ? CombineUnion3 : nullptr;
    case kOpIntersection:
      return ns == 2 ? CombineIntersection2 : ns == 3 ? CombineIntersection3 : nullptr;
    case kOpS1S2UnionNotS1S3:
      return CombineS1S2UnionNotS1S3;
    case kOpS1S2UnionS3:
      return CombineS1S2UnionS3;
    default:
      return CombineSingle;
  }
}

Covariogram SelectCovariogram(std::int32_t law) {
  switch (law) {
    case kLawExponential:
      return CovExponential;
    case kLawGamma:
      return CovGamma;
    case kLawLogNormal:
      return CovLogNormal;
    default:
      return CovSphere;
  }
}
