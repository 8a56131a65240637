// A flood of warning lines, as the numerical routines may write by the hundred
// thousand, through the real console into a pipe that another thread drains,
// as a front end would. The console is flushed only before pauses, before the
// tabulation and at the end; the second case shows what a flush after every
// line would cost instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "text/lines.h"

namespace {

constexpr char kWarning[] = "a too large, ITMAX too small in gser";

// Standard output goes into a pipe for the object's lifetime.
class ConsoleIntoPipe {
 public:
  ConsoleIntoPipe() {
    std::cout.flush();
    saved_ = dup(STDOUT_FILENO);
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    read_end_ = ends[0];
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    drain_ = std::thread([fd = read_end_] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~ConsoleIntoPipe() {
    Console().flush();
    dup2(saved_, STDOUT_FILENO);  // the pipe's last writer goes: the drain ends
    close(saved_);
    drain_.join();
    close(read_end_);
  }
  ConsoleIntoPipe(const ConsoleIntoPipe&) = delete;
  ConsoleIntoPipe& operator=(const ConsoleIntoPipe&) = delete;

 private:
  int saved_ = -1;
  int read_end_ = -1;
  std::thread drain_;
};

void BM_WarningFlood(benchmark::State& state) {
  const bool flushEveryLine = state.range(0) != 0;
  ConsoleIntoPipe pipe;
  for (auto _ : state) {
    WriteFreeFormLine(kWarning);
    if (flushEveryLine) Console().flush();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WarningFlood)->ArgName("flushEveryLine")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
