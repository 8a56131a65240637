#pragma once
// From the finished model to the scattering curve in CovGrid.

#include <cstdint>

#include "model/boolean_model.h"
#include "numerics/function_types.h"

// Fills CovGrid(1..mirror-1) with the covariance sampled at
// r = (((i - 1) * 2.0) / span) * LengthScale(1), mirrored so that element i
// equals element mirror - i, both ends holding Variance.
void TabulateCovariance(std::int32_t count, std::int32_t span, std::int32_t mirror,
                        BooleanModel& model, Combiner combine, Covariogram cov);

// The step after the transform, with Re X_j, the real part of the j-th
// transform value, in CovGrid(2j + 1). Forms I_k = -(Re X_(k+1) - Re X_(k-1))
// (2 M L)^3 / (4 pi k) for k = 1..N/2-2, L = LengthScale(1), reading no
// imaginary part; then stores q_k * L = pi k / M in CovGrid(k) for
// k = 1..N/2-1 and I_k in CovGrid(N/2 + k), divided by Variance unless ModOp
// is the single-scale code and GrainDensity(1) is zero. Writes nothing else.
void DeriveIntensities(BooleanModel& model);

// Tabulates the covariance, transforms it and leaves q * LengthScale(1) in
// CovGrid(1..N/2-1) and the intensities in CovGrid(N/2+1..N-2). Stops the
// run for "Union" or "Intersection" with an unsupported number of scales.
void ComputeScattering(BooleanModel& model);
