#pragma once
// Captures console lines and pauses for the duration of a test.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pause.h"
#include "text/lines.h"

class ConsoleCapture {
 public:
  ConsoleCapture() { RedirectConsole(&stream_); }
  ~ConsoleCapture() { RedirectConsole(nullptr); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far, CR LF included.
  std::string Text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
};

// Records the pauses instead of sleeping.
class PauseRecorder {
 public:
  PauseRecorder() {
    Recorded().clear();
    SetPauseFunction(Record);
  }
  ~PauseRecorder() { SetPauseFunction(nullptr); }
  PauseRecorder(const PauseRecorder&) = delete;
  PauseRecorder& operator=(const PauseRecorder&) = delete;

  const std::vector<std::int32_t>& Pauses() const { return Recorded(); }

 private:
  static std::vector<std::int32_t>& Recorded() {
    static std::vector<std::int32_t> pauses;
    return pauses;
  }
  static void Record(std::int32_t milliseconds) { Recorded().push_back(milliseconds); }
};
