#pragma once
// Reference covariances for the model tests, built from the two-point
// probabilities of independent random sets in long double, not from the
// combiners' formulas.

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/boolean_model.h"

namespace model_test {

// A random set seen through two points: its volume fraction and the
// probability that two points at distance r both lie in it.
struct TwoPoint {
  long double fraction;
  long double both;
};

// A Boolean scale with volume fraction vv and lambda K(r) = x: both points
// lie outside it with probability (1 - vv)^2 exp(x).
inline TwoPoint BooleanScale(long double vv, long double x) {
  const long double vc = 1.0L - vv;
  const long double bothOutside = vc * vc * std::exp(x);
  return {vv, 1.0L - 2.0L * vc + bothOutside};
}

inline TwoPoint Complement(TwoPoint s) {
  return {1.0L - s.fraction, 1.0L - 2.0L * s.fraction + s.both};
}

inline TwoPoint Intersect(TwoPoint a, TwoPoint b) {
  return {a.fraction * b.fraction, a.both * b.both};
}

inline TwoPoint Unite(TwoPoint a, TwoPoint b) {
  return Complement(Intersect(Complement(a), Complement(b)));
}

// The combined set of a set operation over independent scales.
inline TwoPoint Combined(std::int32_t modOp, const std::vector<TwoPoint>& s) {
  switch (modOp) {
    case kOpUnion: {
      TwoPoint set = s[0];
      for (std::size_t i = 1; i < s.size(); ++i) set = Unite(set, s[i]);
      return set;
    }
    case kOpIntersection: {
      TwoPoint set = s[0];
      for (std::size_t i = 1; i < s.size(); ++i) set = Intersect(set, s[i]);
      return set;
    }
    case kOpS1S2UnionNotS1S3:
      return Unite(Intersect(s[0], s[1]), Intersect(Complement(s[0]), s[2]));
    case kOpS1S2UnionS3:
      return Unite(Intersect(s[0], s[1]), s[2]);
    default:
      return s[0];
  }
}

inline long double Centred(TwoPoint s) {
  return s.both - s.fraction * s.fraction;
}

inline long double Variance(TwoPoint s) {
  return s.fraction * (1.0L - s.fraction);
}

// A model record filled by hand: each scale's fraction, density, Mu and Sig,
// with the fraction arrays as the per-scale step stores them.
struct HandScale {
  double vv;
  double density;
  double mu;
  double sig;
};

inline BooleanModel HandModel(const std::vector<HandScale>& scales) {
  BooleanModel model;
  const std::size_t ns = scales.size();
  model.Ns = static_cast<std::int32_t>(ns);
  for (IndexedArray* a : {&model.VolumeFraction, &model.VolumeFractionSq, &model.ComplementFraction,
                          &model.ComplementFractionSq}) {
    a->values.assign(ns + 1, 0.0);
  }
  for (IndexedArray* a : {&model.GrainDensity, &model.Mu, &model.Sig, &model.LengthScale,
                          &model.RangeLengthScale, &model.MeanGrainVolume}) {
    a->values.assign(ns, 0.0);
  }
  for (std::int32_t i = 1; i <= model.Ns; ++i) {
    const HandScale& s = scales[i - 1];
    const double vc = 1.0 - s.vv;
    model.VolumeFraction(i) = s.vv;
    model.VolumeFractionSq(i) = s.vv * s.vv;
    model.ComplementFraction(i) = vc;
    model.ComplementFractionSq(i) = vc * vc;
    model.GrainDensity(i) = s.density;
    model.Mu(i) = s.mu;
    model.Sig(i) = s.sig;
  }
  return model;
}

}  // namespace model_test
