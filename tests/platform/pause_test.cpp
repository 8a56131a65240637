/*
 * Checks that a live PauseRecorder receives each Pause count, in call order.
 */
#include "platform/pause.h"

#include <gtest/gtest.h>

#include "support/console_capture.h"

TEST(Pause, ReplacedFunctionReceivesTheCount) {
  PauseRecorder recorder;
  Pause(1000);
  Pause(3000);
  EXPECT_EQ(recorder.Pauses(), (std::vector<std::int32_t>{1000, 3000}));
}
