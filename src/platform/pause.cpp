#include "platform/pause.h"

#include <chrono>
#include <thread>

#include "text/lines.h"

namespace {

void Sleep(std::int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PauseFunction pause_function = Sleep;

}  // namespace

void Pause(std::int32_t milliseconds) {
  // The lines that explain a pause are read before it.
  Console().flush();
  pause_function(milliseconds);
}

void SetPauseFunction(PauseFunction function) {
  pause_function = function != nullptr ? function : Sleep;
}
