/*
 * Writes lines ending in CR LF to a stream or to the console, which is std::cout unless
 * redirected, and cuts long free-form text into console lines.
 */
#include "text/lines.h"

#include <iostream>

namespace {
std::ostream* redirected = nullptr;
constexpr std::size_t kFreeFormPiece = 79;
}  // namespace

void WriteLine(std::ostream& out, std::string_view line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.write("\r\n", 2);
}

std::ostream& Console() {
  return redirected != nullptr ? *redirected : std::cout;
}

void RedirectConsole(std::ostream* stream) {
  redirected = stream;
}

void WriteConsoleLine(std::string_view line) {
  WriteLine(Console(), line);
}

void WriteFreeFormLine(std::string_view text) {
  if (text.empty()) {
    WriteConsoleLine(" ");
    return;
  }
  std::string line;
  // 160 characters give three lines holding 79, 79 and 2 characters, each after a blank.
  for (std::size_t start = 0; start < text.size(); start += kFreeFormPiece) {
    line.assign(1, ' ');
    line.append(text.substr(start, kFreeFormPiece));
    WriteConsoleLine(line);
  }
}
