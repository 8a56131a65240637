#include "platform/fp_mode.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FloatingPointMode, TinyResultsAndOperandsAreZero) {
  ASSERT_TRUE(FlushToZeroEnabled());
  volatile double smallest_normal = std::numeric_limits<double>::min();
  volatile double half = 0.5;
  // A result below the normal range is flushed to zero...
  EXPECT_EQ(smallest_normal * half, 0.0);
  // ...and a subnormal operand counts as zero.
  volatile double subnormal = std::numeric_limits<double>::denorm_min();
  volatile double one = 1.0;
  EXPECT_EQ(subnormal * one, 0.0);
  EXPECT_EQ(subnormal + 0.0 == 0.0, true);
}
