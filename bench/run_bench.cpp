// Time of a whole run at nFFT 20 (mFFT 10), and of its stages: set-up of the
// model (integral range included), tabulation of the covariance, the
// transform, the derivation of the curve and the writing of the result file.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/result_file.h"
#include "model/boolean_model.h"
#include "model/combiners.h"
#include "model/scattering.h"
#include "platform/dft.h"
#include "platform/fp_mode.h"
#include "text/text_field.h"

namespace {

namespace fs = std::filesystem;

// kN is the grid of nFFT 20, and kM = 2^(20 - 10) is the M that mFFT 10 gives, as the main program
// derives M from nFFT - mFFT.
constexpr std::int32_t kN = 1 << 20;
constexpr std::int32_t kM = 1 << 10;

// One parameter set; Vv, Mu and Sig hold one value per scale, and the size of Vv gives Ns in
// Setup.
struct Scenario {
  const char* name;
  std::int32_t law;
  std::int32_t modOp;
  std::vector<double> Vv;
  std::vector<double> Mu;
  std::vector<double> Sig;
};

// Built once on the first call, as a function-local static, so every registered benchmark sees the
// same scenarios.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"Constant", kLawConstant, kOpSingle, {0.2}, {1.0}, {0.0}},
      {"Exponential", kLawExponential, kOpSingle, {0.2}, {1.0}, {0.0}},
      {"Gamma", kLawGamma, kOpSingle, {0.2}, {0.5}, {2.0}},
      {"LogNormal", kLawLogNormal, kOpSingle, {0.2}, {0.0}, {0.3}},
      {"ThreeScalesUnionLogNormal",
       kLawLogNormal,
       kOpUnion,
       {0.1, 0.2, 0.05},
       {0.0, 2.0, 4.0},
       {0.3, 0.2, 0.1}},
  };
  return scenarios;
}

// Shared by every benchmark; main sets it inside a fresh temporary directory before any benchmark
// runs, and Setup names the result file from it.
std::string& ResultPath() {
  static std::string path;
  return path;
}

// No parameter checks run here, and LogScale and AbsScale are 0; Ns follows Vv, so a scenario with
// three fractions is a three-scale model.
void Setup(BooleanModel& model, const Scenario& s) {
  SetupModel(model, kN, kM, 0, 0, s.law, static_cast<std::int32_t>(s.Vv.size()), s.modOp, s.Vv,
             s.Mu, s.Sig, TextField(ResultPath(), kNameLength));
}

// With kN = 2^20 and kM = 2^10 this passes 524288, 1023 and 1048577, with the combiner and
// covariogram the model's operation, scale count and law select.
void Tabulate(BooleanModel& model) {
  TabulateCovariance(model.N / 2, model.N / model.M - 1, model.N + 1, model,
                     SelectCombiner(model.ModOp, model.Ns), SelectCovariogram(model.Law));
}

// Each iteration builds and frees a fresh model, so the time includes FreeModel as well as the
// integral range inside SetupModel.
void BM_SetupModel(benchmark::State& state, const Scenario& s) {
  for (auto _ : state) {
    BooleanModel model;
    Setup(model, s);
    FreeModel(model);
  }
}

// The model is set up once outside the timed loop; each iteration tabulates again into the same
// grid, and DoNotOptimize on its pointer keeps that work.
void BM_Tabulate(benchmark::State& state, const Scenario& s) {
  BooleanModel model;
  Setup(model, s);
  for (auto _ : state) {
    Tabulate(model);
    benchmark::DoNotOptimize(model.CovGrid.data.get());
  }
  FreeModel(model);
}

// The grid is tabulated once, so each iteration after the first transforms the previous
// iteration's output in place; only the cost per transform is measured.
void BM_Transform(benchmark::State& state, const Scenario& s) {
  BooleanModel model;
  Setup(model, s);
  Tabulate(model);
  for (auto _ : state) {
    RealForwardTransformInPlace(model.CovGrid.data.get(), model.N);
    benchmark::DoNotOptimize(model.CovGrid.data.get());
  }
  FreeModel(model);
}

void BM_ComputeScattering(benchmark::State& state, const Scenario& s) {
  BooleanModel model;
  Setup(model, s);
  for (auto _ : state) ComputeScattering(model);
  FreeModel(model);
}

// The curve is computed once so that each iteration only rewrites the file at ResultPath.
void BM_WriteResults(benchmark::State& state, const Scenario& s) {
  BooleanModel model;
  Setup(model, s);
  ComputeScattering(model);
  for (auto _ : state) WriteResults(model);
  FreeModel(model);
}

// The stages in the main program's order, without reading the parameter file, the checks or the
// q-range lines.
void BM_WholeRun(benchmark::State& state, const Scenario& s) {
  for (auto _ : state) {
    BooleanModel model;
    Setup(model, s);
    ComputeScattering(model);
    WriteResults(model);
    FreeModel(model);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own floating-point mode.
  EnableFlushToZero();
  // mkdtemp replaces the trailing XXXXXX in place, which the string's writable buffer allows; if
  // it fails, the process exits with 1 before registering anything.
  std::string dir = (fs::temp_directory_path() / "run_bench.XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  ResultPath() = (fs::path(dir) / "result.dat").string();

  using Stage = void (*)(benchmark::State&, const Scenario&);
  const struct {
    const char* name;
    Stage stage;
  } stages[] = {{"SetupModel", BM_SetupModel},     {"TabulateCovariance", BM_Tabulate},
                {"Transform", BM_Transform},       {"ComputeScattering", BM_ComputeScattering},
                {"WriteResults", BM_WriteResults}, {"WholeRun", BM_WholeRun}};
  // Scenarios outer and stages inner, so the names read as "SetupModel/Constant" and so on, each
  // reported in milliseconds.
  for (const Scenario& s : Scenarios()) {
    for (const auto& stage : stages) {
      benchmark::RegisterBenchmark((std::string(stage.name) + "/" + s.name).c_str(), stage.stage, s)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // Initialize comes after registration so that command-line filters apply to the registered
  // names.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removes the temporary directory together with the result file the benchmarks wrote.
  fs::remove_all(dir);
  return 0;
}
