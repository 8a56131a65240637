#pragma once
// The processor's floating-point mode of the whole run.

// Sets flush-to-zero and denormals-are-zero (MXCSR on x86-64): results too
// small for a normal double become zero, subnormal operands count as zero.
void EnableFlushToZero();

// Whether both bits are set.
bool FlushToZeroEnabled();
