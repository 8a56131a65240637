#include "driver/checks.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/boolean_model.h"
#include "model/integral_range.h"
#include "platform/pause.h"
#include "text/lines.h"
#include "text/number_fields.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

constexpr std::int32_t kWarningPause = 1000;
constexpr std::int32_t kErrorPause = 3000;
// Grid exponents that give a usable covariance grid of N + 2 doubles.
constexpr std::int32_t kMinNFFT = 4;
constexpr std::int32_t kMaxNFFT = 30;
constexpr std::int32_t kMaxScales = 3;

// Reports a parameter that cannot work and ends the run.
[[noreturn]] void Refuse(std::string_view line) {
  WriteConsoleLine(line);
  Pause(kErrorPause);
  StopRun();
}

[[noreturn]] void RefuseScale(std::string_view text, std::int32_t scale) {
  Refuse(std::string(text) + FormatInteger(scale, 2));
}

// The keys that have no usable default must come from the file; a name that
// reads as blanks is no name.
void CheckGiven(const ParameterSet& params) {
  const struct {
    bool given;
    std::string_view key;
  } required[] = {{params.givenNFFT, "nFFT"},
                  {params.givenMFFT, "mFFT"},
                  {params.givenNs, "Ns"},
                  {params.givenOUT && !Trimmed(params.OUT).empty(), "OUT"}};
  for (const auto& parameter : required) {
    if (!parameter.given) {
      Refuse("SPECIAL MESSAGE Error : missing parameter " + std::string(parameter.key));
    }
  }
}

// An mFFT above nFFT - 3 is lowered to nFFT - 4, with a warning.
void LimitMFFT(ParameterSet& params) {
  // In 64 bits, so that no nFFT near the 32-bit limit overflows here; such
  // an nFFT is refused right after.
  const std::int64_t nFFT = params.nFFT;
  if (params.mFFT > nFFT - 3) {
    WriteConsoleLine("SPECIAL MESSAGE Warning : mFFT>nFFT-3, forced to nFFT-4");
    Pause(kWarningPause);
    params.mFFT = static_cast<std::int32_t>(static_cast<std::uint32_t>(nFFT - 4));
    WriteConsoleLine("SPECIAL PARAM mFFT " + FormatInteger(params.mFFT, 2));
  }
}

void CheckGrid(const ParameterSet& params) {
  if (params.nFFT < kMinNFFT || params.nFFT > kMaxNFFT) {
    Refuse("SPECIAL MESSAGE Error : nFFT must be between 4 and 30");
  }
  if (params.mFFT < 1) Refuse("SPECIAL MESSAGE Error : mFFT must be at least 1");
}

void CheckScalesAndOperation(ParameterSet& params) {
  if (params.Ns < 1 || params.Ns > kMaxScales) {
    Refuse("SPECIAL MESSAGE Error : Ns must be 1, 2 or 3");
  }
  if (params.Ns == 1) {
    params.ModOp = kOpSingle;
  } else if (params.Ns == 2 &&
             (params.ModOp == kOpS1S2UnionNotS1S3 || params.ModOp == kOpS1S2UnionS3)) {
    Refuse("SPECIAL MESSAGE Please use Union-Intersection with nscale=3");
  }
}

// Zero fails as a negative value does; a NaN passes.
void CheckRadiusLaw(const ParameterSet& params) {
  for (std::int32_t i = 1; i <= params.Ns; ++i) {
    const double mu = params.Mu[i - 1];
    const double sig = params.Sig[i - 1];
    const bool tests_mu = params.Law != kLawLogNormal;
    const bool tests_sig = params.Law == kLawGamma || params.Law == kLawLogNormal;
    if (tests_mu && mu <= 0.0) {
      RefuseScale("SPECIAL MESSAGE Error : negative radius for scale ", i);
    }
    if (tests_sig && sig <= 0.0) {
      RefuseScale("SPECIAL MESSAGE Error : negative sigma for scale ", i);
    }
  }
}

void CheckVolumeFractions(const ParameterSet& params) {
  for (std::int32_t i = 1; i <= params.Ns; ++i) {
    const double vv = params.Vv[i - 1];
    if (!(vv >= 0.0 && vv < 1.0)) {
      RefuseScale("SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale ", i);
    }
  }
}

// A fraction so small that 1 - Vv rounds to 1 gives the scale no grains: the
// model's density would be 0 while its fraction is not, and the curve would
// come out infinite or wrong. The model's own expression decides.
void CheckFractionsGiveGrains(const ParameterSet& params) {
  for (std::int32_t i = 1; i <= params.Ns; ++i) {
    const double vv = params.Vv[i - 1];
    if (vv > 0.0 && MeanCoverage(vv) == 0.0) {
      RefuseScale("SPECIAL MESSAGE Error : volume fraction too small for scale ", i);
    }
  }
}

// A combined set without volume has no variance to divide by. One sphere
// alone (constant radius, one scale, no volume fraction) is the valid
// dilute case.
void CheckCombinedSet(const ParameterSet& params) {
  const std::span<const double> scales(params.Vv.data(), static_cast<std::size_t>(params.Ns));
  if (!IsDiluteCase(params.Law, params.ModOp, params.Vv[0]) &&
      CombineFractions(params.ModOp, scales).p == 0.0) {
    Refuse("SPECIAL MESSAGE Error : volume fraction of the combined set is 0");
  }
}

}  // namespace

void CheckParameters(ParameterSet& params) {
  CheckGiven(params);
  LimitMFFT(params);
  CheckGrid(params);
  CheckScalesAndOperation(params);
  CheckRadiusLaw(params);
  CheckVolumeFractions(params);
  CheckFractionsGiveGrains(params);
  CheckCombinedSet(params);
}
