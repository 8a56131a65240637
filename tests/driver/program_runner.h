#pragma once
// Runs the program itself, as a front end would: in a given working
// directory, its standard output read through a pipe while it runs, its
// standard error kept byte for byte, optionally under resource limits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_directory.h"

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Resource limits of the run, in bytes; RLIM_INFINITY leaves a limit as it is.
struct Limits {
  rlim_t addressSpace = RLIM_INFINITY;
  rlim_t fileSize = RLIM_INFINITY;
};

// The program under test, from KORVELDANE_BIN; empty when it is not set.
inline std::string ProgramBinary() {
  const char* binary = std::getenv("KORVELDANE_BIN");
  return binary == nullptr ? std::string() : std::string(binary);
}

// One run of the program, started by the constructor.
class RunningProgram {
 public:
  RunningProgram(const std::string& binary, const TempDirectory& work, Limits limits = {}) {
    const std::string err_path = (captures_.Path() / "stderr").string();
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int out[2] = {-1, -1};
    if (err < 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot create the capture files";
      out_closed_ = true;
      return;
    }
    const std::string directory = work.Path().string();
    pid_ = fork();
    if (pid_ == 0) Start(binary, directory, out[1], err, limits);
    close(out[1]);
    close(err);
    out_ = out[0];
    if (pid_ < 0) {
      ADD_FAILURE() << "cannot start the program";
      out_closed_ = true;
    }
  }
  ~RunningProgram() {
    if (!waited_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // Whether the program has neither exited nor been killed yet.
  bool Running() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Reads standard output until it holds `count` lines, or until the program
  // closes it, or for at most `seconds`. Returns what has been read so far.
  const std::string& ReadLines(int count, double seconds = 60.0) {
    const Clock::time_point deadline = After(seconds);
    while (std::count(out_text_.begin(), out_text_.end(), '\n') < count && !out_closed_ &&
           Clock::now() < deadline) {
      ReadSome(deadline);
    }
    return out_text_;
  }

  // Waits up to `seconds` until the program holds a file open in `directory`
  // other than `except` (an unnamed file there counts). True when it does.
  bool WaitForOpenFileIn(const std::filesystem::path& directory,
                         const std::filesystem::path& except, double seconds = 60.0) {
    const Clock::time_point deadline = After(seconds);
    const std::string prefix = directory.string() + "/";
    while (Clock::now() < deadline && Running()) {
      std::error_code error;
      const std::filesystem::path fds = "/proc/" + std::to_string(pid_) + "/fd";
      for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind(prefix, 0) == 0 && target != except.string()) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  void Signal(int signal_number) const { kill(pid_, signal_number); }

  // Reads standard output to its end, waits for the program and collects
  // standard error.
  Outcome Wait() {
    while (!out_closed_) ReadSome(Clock::time_point::max());
    Outcome outcome;
    int wait_status = 0;
    if (pid_ > 0 && waitpid(pid_, &wait_status, 0) == pid_) {
      if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
      if (WIFSIGNALED(wait_status)) outcome.signal = WTERMSIG(wait_status);
    }
    waited_ = true;
    outcome.out = out_text_;
    outcome.err = captures_.Read("stderr");
    return outcome;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  [[noreturn]] static void Start(const std::string& binary, const std::string& directory, int out,
                                 int err, Limits limits) {
    const rlimit address{limits.addressSpace, limits.addressSpace};
    const rlimit file_size{limits.fileSize, limits.fileSize};
    if ((limits.addressSpace == RLIM_INFINITY || setrlimit(RLIMIT_AS, &address) == 0) &&
        (limits.fileSize == RLIM_INFINITY || setrlimit(RLIMIT_FSIZE, &file_size) == 0) &&
        chdir(directory.c_str()) == 0 && dup2(out, STDOUT_FILENO) >= 0 &&
        dup2(err, STDERR_FILENO) >= 0) {
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }

  void ReadSome(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = deadline == Clock::time_point::max()
                            ? -1
                            : static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
    pollfd ready{out_, POLLIN, 0};
    if (poll(&ready, 1, timeout) <= 0) return;
    char buffer[65536];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    if (got > 0) {
      out_text_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      out_closed_ = true;
    }
  }

  TempDirectory captures_;
  pid_t pid_ = -1;
  int out_ = -1;
  bool out_closed_ = false;
  bool waited_ = false;
  std::string out_text_;
};

// Runs `binary` with `work` as its working directory, to its end.
inline Outcome RunProgramIn(const std::string& binary, const TempDirectory& work,
                            Limits limits = {}) {
  RunningProgram program(binary, work, limits);
  return program.Wait();
}
