// Formatting a scientific field against the C library's "%13.6E", in the same
// run: the field is written twice per result line and must never matter next
// to the computation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "text/number_fields.h"

namespace {

std::vector<double> Values() {
  std::mt19937_64 random(7);
  std::lognormal_distribution<double> magnitude(0.0, 8.0);
  std::vector<double> values(4096);
  for (double& v : values) v = (random() & 1 ? 1 : -1) * magnitude(random);
  return values;
}

void BM_FormatScientific(benchmark::State& state) {
  const std::vector<double> values = Values();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatScientific(values[i++ & 4095], 13, 6));
  }
}
BENCHMARK(BM_FormatScientific);

void BM_Snprintf(benchmark::State& state) {
  const std::vector<double> values = Values();
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%13.6E", values[i++ & 4095]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Snprintf);

}  // namespace

BENCHMARK_MAIN();
