#include <gtest/gtest.h>

#include "platform/fp_mode.h"

// Every test runs in the program's own floating-point mode, so that what it
// checks is what the program computes.
int main(int argc, char** argv) {
  EnableFlushToZero();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
