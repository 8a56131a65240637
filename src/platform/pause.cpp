#include "platform/pause.h"

#include <chrono>
#include <thread>

namespace {

void Sleep(std::int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PauseFunction pause_function = Sleep;

}  // namespace

void Pause(std::int32_t milliseconds) {
  pause_function(milliseconds);
}

void SetPauseFunction(PauseFunction function) {
  pause_function = function != nullptr ? function : Sleep;
}
