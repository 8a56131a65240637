#pragma once
// The result file: six header lines, then q and I(q) per line.

#include "model/boolean_model.h"

// Writes the scattering curve in CovGrid to the file named by OUT, in the
// relative, absolute or logarithmic form that the flags choose. The file is
// replaced whole or not at all (see OutputFile); a failure ends the run (FailRun).
void WriteResults(const BooleanModel& model);
