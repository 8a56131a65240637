#pragma once
// Adaptive 20-point Gauss-Legendre integration of r^2 C(r).

#include "numerics/function_types.h"

// Integral of combine(cov, model, r) * r * r over [a, b] to the relative
// precision eps (held between 1e-13 and 0.01), by breadth-first bisection.
// Gives up after 1000 splits or when a pass would need 512 intervals, with a
// warning line, returning the sum accepted so far. Not re-entrant.
double GaussInt20(Combiner combine, Covariogram cov, const BooleanModel& model, double a, double b,
                  double eps);
