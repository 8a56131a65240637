#pragma once
// The run: floating-point mode, parameters, checks, model, q range,
// scattering curve, result file.

#include <array>
#include <cstdint>
#include <string>

// Runs the fixed sequence in the working directory. Never returns normally:
// ends with RunStopped, or RunFailed on an error outside the program's own messages.
[[noreturn]] void MainProgram();

// Runs MainProgram and turns its end into the process exit status (0 for a
// stop of the run, 2 after a one-line report on standard error).
int RunProgram();

// The two q-range lines for grid sizes N and M and the first scale's length
// scale L: qmin = (pi / M) / L and qmax = ((N - 4) * 0.5) * qmin, once with
// and once without the "SPECIAL MESSAGE " prefix.
std::array<std::string, 2> QRangeLines(std::int32_t N, std::int32_t M, double L);
