// The combiners are the innermost loop of the integral range (up to 40,020
// calls per integration) and of the tabulation (N / 2 calls): their cost per
// call, and the cost of a whole integral range, for the cheapest and the
// dearest covariograms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/boolean_model.h"
#include "model/combiners.h"
#include "model/integral_range.h"
#include "numerics/covariograms.h"

namespace {

BooleanModel ThreeScales(std::int32_t law, std::int32_t modOp) {
  BooleanModel model;
  SetupModel(model, 64, 4, 0, 0, law, 3, modOp, {0.2, 0.3, 0.1}, {1.0, 0.5, 2.0}, {0.5, 0.4, 0.3},
             std::string(kNameLength, ' '));
  return model;
}

template <Combiner combine>
void BM_Combiner(benchmark::State& state) {
  const std::int32_t law = static_cast<std::int32_t>(state.range(0));
  const BooleanModel model = ThreeScales(law, kOpUnion);
  const Covariogram cov = SelectCovariogram(law);
  double r = 0.0;
  for (auto _ : state) {
    r = r < 3.9 ? r + 0.01 : 0.01;
    benchmark::DoNotOptimize(combine(cov, model, r));
  }
}
BENCHMARK(BM_Combiner<CombineSingle>)->Arg(kLawConstant)->Arg(kLawGamma);
BENCHMARK(BM_Combiner<CombineUnion3>)->Arg(kLawConstant)->Arg(kLawGamma);
BENCHMARK(BM_Combiner<CombineS1S2UnionNotS1S3>)->Arg(kLawConstant)->Arg(kLawGamma);

void BM_IntegralRange(benchmark::State& state) {
  const std::int32_t law = static_cast<std::int32_t>(state.range(0));
  const BooleanModel model = ThreeScales(law, kOpUnion);
  for (auto _ : state) {
    benchmark::DoNotOptimize(IRange(CombineUnion3, SelectCovariogram(law), model));
  }
}
BENCHMARK(BM_IntegralRange)
    ->Arg(kLawConstant)
    ->Arg(kLawExponential)
    ->Arg(kLawGamma)
    ->Arg(kLawLogNormal)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
