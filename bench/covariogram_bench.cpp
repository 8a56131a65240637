// Cost of one evaluation of each covariogram, the innermost step of every
// covariance the program computes, and of the special functions beneath them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/covariograms.h"
#include "numerics/gamma.h"
#include "platform/fp_mode.h"

namespace {

// Distances from 0.01 to 10 mean radii, log-spaced, as the integral range and
// the covariance grid visit them.
std::vector<double> Distances(double radius) {
  std::vector<double> r;
  for (int i = 0; i < 64; ++i) r.push_back(radius * 0.01 * std::pow(1000.0, i / 63.0));
  return r;
}

void Run(benchmark::State& state, Covariogram cov, double mu, double sig, double radius) {
  EnableFlushToZero();
  const std::vector<double> distances = Distances(radius);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cov(distances[i], mu, sig));
    i = (i + 1) % distances.size();
  }
}

void BM_CovSphere(benchmark::State& state) {
  Run(state, &CovSphere, 1.0, 0.0, 1.0);
}
void BM_CovExponential(benchmark::State& state) {
  Run(state, &CovExponential, 1.0, 0.0, 1.0);
}
void BM_CovGamma(benchmark::State& state) {
  Run(state, &CovGamma, 0.5, 2.5, 1.25);
}
void BM_CovGammaLargeShape(benchmark::State& state) {
  Run(state, &CovGamma, 0.1, 20.0, 2.0);
}
void BM_CovLogNormal(benchmark::State& state) {
  Run(state, &CovLogNormal, 0.0, 0.3, 1.0);
}

// A combiner of three gamma-law scales calls the covariogram for each in turn.
void BM_CovGammaThreeScales(benchmark::State& state) {
  EnableFlushToZero();
  const double mu[] = {0.5, 2.0, 0.1};
  const double sig[] = {2.5, 0.7, 20.0};
  const std::vector<double> distances = Distances(1.0);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t scale = i % 3;
    benchmark::DoNotOptimize(CovGamma(distances[i % distances.size()], mu[scale], sig[scale]));
    ++i;
  }
}

// ln Gamma of an argument seen just before (the covariograms' case) and of a
// new argument at every call (the full series).
void BM_LogGammaRepeated(benchmark::State& state) {
  double z = 2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z);
    benchmark::DoNotOptimize(LogGamma(z));
  }
}
void BM_LogGammaFresh(benchmark::State& state) {
  double z = 2.5;
  for (auto _ : state) {
    z = std::nextafter(z, 3.0);
    benchmark::DoNotOptimize(LogGamma(z));
  }
}

BENCHMARK(BM_CovSphere);
BENCHMARK(BM_CovExponential);
BENCHMARK(BM_CovGamma);
BENCHMARK(BM_CovGammaLargeShape);
BENCHMARK(BM_CovLogNormal);
BENCHMARK(BM_CovGammaThreeScales);
BENCHMARK(BM_LogGammaRepeated);
BENCHMARK(BM_LogGammaFresh);

}  // namespace

BENCHMARK_MAIN();
