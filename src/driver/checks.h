#pragma once
// Tests and corrections of the parameters before anything is computed.

#include "driver/parameters.h"

// Lowers mFFT when it leaves too few points, makes a single scale's set
// operation the single-scale one, and stops the run, after its message line
// and a pause, on parameters that cannot work. Returns only when the run may go on.
void CheckParameters(ParameterSet& params);
