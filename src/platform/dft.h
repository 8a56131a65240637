#pragma once
// The real forward discrete Fourier transform and its aligned storage.

#include <cstddef>
#include <cstdint>

// Storage for `count` doubles aligned for the transform's vector code;
// nullptr when it cannot be had. Release with FreeTransformArray.
double* AllocateTransformArray(std::size_t count);
void FreeTransformArray(double* data);

// An upper bound, with room to spare, of what the transform of n points
// allocates for itself while it runs: the library aborts the process when its
// own allocation fails, so a caller holds this much from the start and gives
// it back just before the transform.
std::size_t TransformWorkspaceBytes(std::int32_t n);

// Transforms the n reals data[0..n-1] in place into the n/2+1 complex values
// X_j = (1/n) sum_k data[k] exp(-2 pi i j k / n), stored as interleaved real
// and imaginary parts in data[0..n+1]. `data` must hold n+2 doubles.
void RealForwardTransformInPlace(double* data, std::int32_t n);
