#pragma once
// The composite volume fraction, the variance and the integral range.

#include "model/boolean_model.h"
#include "numerics/function_types.h"

// 4 pi times the integral of r^2 C(r) over [0, infinity), divided by the
// model's Variance: integrated over [0, 2 RangeLengthScale(1)] and then over
// intervals five times as long, until a piece adds no more than 1e-6 of the
// sum or 21 extensions were made (then with a warning line).
double IRange(Combiner combine, Covariogram cov, const BooleanModel& model);

// Fills element Ns + 1 of the four fraction arrays, Variance and
// IntegralRange from the per-scale elements, given the products of the
// volume fractions and of the complements over the scales.
void SetupComposite(BooleanModel& model, double fractionProduct, double complementProduct);
