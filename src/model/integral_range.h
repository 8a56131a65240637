#pragma once
// The composite volume fraction, the variance and the integral range.

#include <cstdint>
#include <span>

#include "model/boolean_model.h"
#include "numerics/function_types.h"

// The volume fraction p of the combined set and that of its complement pc.
struct CombinedFractions {
  double p;
  double pc;
};

// p and pc for a set operation from the volume fractions of scales 1..Ns.
// Each operation forms one of the two first and the other as 1 minus it;
// every code other than 2 to 5 is scale 1 alone.
CombinedFractions CombineFractions(std::int32_t modOp, std::span<const double> Vv);

// A single constant-radius scale without grains: one sphere, whose volume
// stands in for the variance.
bool IsDiluteCase(std::int32_t law, std::int32_t modOp, double Vv1);

// 4 pi times the integral of r^2 C(r) over [0, infinity), divided by the
// model's Variance: integrated over [0, 2 RangeLengthScale(1)] and then over
// intervals five times as long, until a piece adds no more than 1e-6 of the
// sum or 21 extensions were made (then with a warning line).
double IRange(Combiner combine, Covariogram cov, const BooleanModel& model);

// Fills element Ns + 1 of the four fraction arrays, Variance and
// IntegralRange from the per-scale elements.
void SetupComposite(BooleanModel& model);
