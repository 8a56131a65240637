#include "text/stop.h"

#include <utility>

void StopRun() {
  throw RunStopped{};
}

void FailRun(std::string message) {
  throw RunFailed{std::move(message)};
}
