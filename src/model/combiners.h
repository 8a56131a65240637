#pragma once
// Centred covariance of the combined set, one Combiner per set operation and
// number of scales. The grouping of every formula is part of its result.

#include <cstdint>

#include "model/boolean_model.h"
#include "numerics/function_types.h"

// f(i, r) = Vc(i)^2 (exp(lambda(i) K(i, r)) - 1): the centred covariance of
// scale i alone (a series below lambda K = 1e-5).
double ScaleTerm(Covariogram cov, const BooleanModel& model, std::int32_t i, double r);

double CombineSingle(Covariogram cov, const BooleanModel& model, double r);
double CombineUnion2(Covariogram cov, const BooleanModel& model, double r);
double CombineUnion3(Covariogram cov, const BooleanModel& model, double r);
double CombineIntersection2(Covariogram cov, const BooleanModel& model, double r);
double CombineIntersection3(Covariogram cov, const BooleanModel& model, double r);
double CombineS1S2UnionS3(Covariogram cov, const BooleanModel& model, double r);
double CombineS1S2UnionNotS1S3(Covariogram cov, const BooleanModel& model, double r);

// The combiner of a set operation and number of scales; nullptr for "Union"
// or "Intersection" with a number of scales other than 2 or 3. Every code
// other than 2 to 5 is the single-scale operation.
Combiner SelectCombiner(std::int32_t modOp, std::int32_t ns);

// Whether a set-operation code takes scale 1 alone: every code other than 2 to 5.
bool IsSingleScaleOperation(std::int32_t modOp);

// The covariogram of a radius-law code; every code other than 1 to 3 is the
// constant radius.
Covariogram SelectCovariogram(std::int32_t law);
