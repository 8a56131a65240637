// Cost of the adaptive integration itself: a cheap combiner over one scale,
// so that what is measured beyond its evaluations is the bisection's own work.

#include <benchmark/benchmark.h>

#include <cmath>

#include "model/boolean_model.h"
#include "numerics/covariograms.h"
#include "numerics/gauss_int.h"
#include "platform/fp_mode.h"

namespace {

int calls = 0;

// The centred covariance of a dilute single scale of unit spheres.
double DiluteSpheres(Covariogram cov, const BooleanModel& /*model*/, double r) {
  ++calls;
  return 1e-3 * cov(r, 1.0, 0.0);
}

// Exponential covariogram over 0 to 60 mean radii, at several precisions.
void BM_GaussInt20(benchmark::State& state) {
  EnableFlushToZero();
  const BooleanModel model;
  const double eps = std::pow(10.0, -static_cast<double>(state.range(0)));
  calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GaussInt20(DiluteSpheres, &CovExponential, model, 0.0, 60.0, eps));
  }
  state.counters["calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GaussInt20)->Arg(4)->Arg(8)->Arg(12);

}  // namespace

BENCHMARK_MAIN();
