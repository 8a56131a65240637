/*
 * Runs the program end to end: MainProgram reads the parameter file named "KORVELDANE.xml", checks
 * and corrects the parameters, derives the grid sizes, builds the model, prints the q range,
 * computes the scattering curve, writes the result file and ends through StopRun. RunProgram
 * catches what ends a run and turns it into an exit status, flushing the console first so buffered
 * lines come out before any report on standard error.
 */
#include "driver/main_program.h"

#include <exception>
#include <iostream>
#include <new>
#include <vector>

#include "driver/checks.h"
#include "driver/parameters.h"
#include "driver/result_file.h"
#include "model/boolean_model.h"
#include "model/scattering.h"
#include "platform/fp_mode.h"
#include "text/lines.h"
#include "text/number_fields.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

constexpr double kPi = 3.141592653589793;

// 2^exponent; the checks keep every exponent within 0 to 30.
std::int32_t PowerOfTwo(std::int32_t exponent) {
  // After the checks nFFT is 4 to 30 and mFFT is 1 to nFFT - 3, so the exponent nFFT - mFFT stays
  // within 3 to 29; nFFT 20 with mFFT 10 gives M = 1024.
  return std::int32_t{1} << exponent;
}

// The first `count` values of a per-scale parameter.
std::vector<double> FirstScales(const std::array<double, 3>& values, std::int32_t count) {
  // Valid only for count 1 to 3, which the checks on Ns ensure.
  return std::vector<double>(values.begin(), values.begin() + count);
}

}  // namespace

std::array<std::string, 2> QRangeLines(std::int32_t N, std::int32_t M, double L) {
  // For N = 1024, M = 128 and L = 1, qmin = pi / 128 ≈ 0.02454 and qmax = 510 * qmin ≈ 12.52.
  const double qmin = (kPi / static_cast<double>(M)) / L;
  const double qmax = (static_cast<double>(N - 4) * 0.5) * qmin;
  const std::string range =
      "qmin = " + FormatScientific(qmin, 13, 6) + ", qmax = " + FormatScientific(qmax, 13, 6);
  return {"SPECIAL MESSAGE " + range, range};
}

void MainProgram() {
  EnableFlushToZero();
  const std::string name = TextField("KORVELDANE.xml", kParameterFileNameLength);
  ParameterSet params;
  ReadParameters(name, params);
  // Must precede the grid sizes: it may lower mFFT, and it returns only when the run may go on.
  CheckParameters(params);

  const std::int32_t M = PowerOfTwo(params.nFFT - params.mFFT);
  const std::int32_t N = PowerOfTwo(params.nFFT);
  const std::vector<double> Vv = FirstScales(params.Vv, params.Ns);
  const std::vector<double> Mu = FirstScales(params.Mu, params.Ns);
  const std::vector<double> Sig = FirstScales(params.Sig, params.Ns);

  BooleanModel model;
  SetupModel(model, N, M, params.LogScale, params.AbsScale, params.Law, params.Ns, params.ModOp, Vv,
             Mu, Sig, params.OUT);
  // Both lines, the prefixed one first, go to the console; the q range uses the first scale's
  // length scale only.
  for (const std::string& line : QRangeLines(N, M, model.LengthScale(1))) WriteConsoleLine(line);
  ComputeScattering(model);
  WriteResults(model);
  FreeModel(model);
  StopRun();
}

int RunProgram() {
  try {
    MainProgram();
  } catch (const RunStopped&) {
    Console().flush();
    return 0;
  } catch (const RunFailed& failure) {
    Console().flush();
    // Written after the console flush, so the report follows every console line already written.
    std::cerr << failure.message << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    Console().flush();
    std::cerr << "korveldane: out of memory\n";
    return 2;
  } catch (const std::exception& error) {
    // Nothing else is expected here; end with a report rather than an abort.
    Console().flush();
    std::cerr << "korveldane: " << error.what() << '\n';
    return 2;
  }
}
