#pragma once
// The fixed pauses of the run, replaceable so that tests do not sleep.

#include <cstdint>

using PauseFunction = void (*)(std::int32_t milliseconds);

// Holds the run for the given number of milliseconds (a negative count: no pause).
void Pause(std::int32_t milliseconds);

// Replaces what Pause does (nullptr: back to a real sleep). For tests.
void SetPauseFunction(PauseFunction function);
