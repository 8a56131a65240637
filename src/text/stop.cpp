/*
 * Ends a run by throwing RunStopped or RunFailed. FailAllocation states the size with one decimal,
 * in GiB from 2^30 bytes up (1.5e9 bytes reads "1.4 GiB") and in MiB below that.
 */
#include "text/stop.h"

#include <cstdio>
#include <utility>

void StopRun() {
  throw RunStopped{};
}

void FailRun(std::string message) {
  throw RunFailed{std::move(message)};
}

void FailAllocation(double bytes, const std::string& purpose) {
  constexpr double kMiB = 1048576.0;
  constexpr double kGiB = 1073741824.0;
  char amount[64];
  if (bytes >= kGiB) {
    std::snprintf(amount, sizeof amount, "%.1f GiB", bytes / kGiB);
  } else {
    std::snprintf(amount, sizeof amount, "%.1f MiB", bytes / kMiB);
  }
  FailRun("cannot allocate " + std::string(amount) + " for " + purpose);
}
