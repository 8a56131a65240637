/*
 * Reads the SSE control register and sets, or tests for, its flush-to-zero and denormals-are-zero
 * bits.
 */
#include "platform/fp_mode.h"

#include <xmmintrin.h>

namespace {
constexpr unsigned kFlushToZero = 0x8000;       // MXCSR bit 15
constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6
}  // namespace

void EnableFlushToZero() {
  // OR-ing keeps every other control bit as it was.
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
}

bool FlushToZeroEnabled() {
  const unsigned both = kFlushToZero | kDenormalsAreZero;
  // One bit set alone gives false.
  return (_mm_getcsr() & both) == both;
}
