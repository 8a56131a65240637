#pragma once
// The parameter set of a run and the reading of the parameter file.

#include <array>
#include <cstdint>
#include <string>

// Length of the parameter file's name field.
inline constexpr std::size_t kParameterFileNameLength = 32;

struct ParameterSet {
  std::int32_t nFFT = 0;
  std::int32_t mFFT = 0;
  std::int32_t LogScale = 0;
  std::int32_t AbsScale = 0;
  std::int32_t Ns = 0;
  std::int32_t Law = 0;    // constant radius unless the file names a law
  std::int32_t ModOp = 1;  // single scale unless the file names an operation
  std::array<double, 3> Vv{};
  std::array<double, 3> Mu{};
  std::array<double, 3> Sig{};
  std::string OUT = std::string(256, ' ');  // name field, blank-padded
  // Which of the keys without a usable default the file gave.
  bool givenNFFT = false;
  bool givenMFFT = false;
  bool givenNs = false;
  bool givenOUT = false;
};

// Reads the parameter file named by `name` (a blank-padded field) into
// `params`, setting only what the file's entries give. A missing file is
// created empty; one that cannot be created either (its directory is missing)
// is read as empty. A FIFO is read until its writer closes it.
// These end the run (FailRun): a file that exists but cannot be opened or
// read (a directory, no permission, a read error), a value that cannot be
// read, and an OUT name longer than its field.
void ReadParameters(const std::string& name, ParameterSet& params);
