#pragma once
// Runs the program itself, as a front end would: in a given working
// directory, with its standard output and standard error kept byte for byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "driver/temp_directory.h"

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The program under test, from KORVELDANE_BIN; empty when it is not set.
inline std::string ProgramBinary() {
  const char* binary = std::getenv("KORVELDANE_BIN");
  return binary == nullptr ? std::string() : std::string(binary);
}

// Runs `binary` with `work` as its working directory.
inline Outcome RunProgramIn(const std::string& binary, const TempDirectory& work) {
  TempDirectory captures;
  const std::string out_path = (captures.Path() / "stdout").string();
  const std::string err_path = (captures.Path() / "stderr").string();
  const std::string directory = work.Path().string();
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome outcome;
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "cannot create the capture files";
    return outcome;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) == 0 && dup2(out, STDOUT_FILENO) >= 0 &&
        dup2(err, STDERR_FILENO) >= 0) {
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(out);
  close(err);
  if (child < 0) {
    ADD_FAILURE() << "cannot start the program";
    return outcome;
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    outcome.status = WEXITSTATUS(wait_status);
  }
  outcome.out = captures.Read("stdout");
  outcome.err = captures.Read("stderr");
  return outcome;
}
