// Runs the program as a careless or hostile user would: result files that are
// links, devices or FIFOs, signals while it writes, file-size and
// address-space limits, and a front end that reads its console lines through
// a pipe while it runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/program_runner.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "NEW\r\n2\r\n0\r\n0\r\n0\r\n255\r\n";
constexpr char kOldResult[] = "the previous result\r\n";

// What a case may set up before the run and look at afterwards.
struct Scene {
  TempDirectory work;
  fs::path dir = work.Path();
  std::thread reader;
  std::string received;
  // A reader still waiting (a failed case) is waited for, never left running.
  ~Scene() {
    if (reader.joinable()) reader.join();
  }
};

enum class Trigger {
  kNone,          // the run goes to its end
  kWhileWriting,  // the signal is sent once the result file is open
  kOnLines,       // the signal is sent once `lines` console lines have arrived
};

struct OddCase {
  const char* name;
  std::string entries;  // the parameter file's entries
  std::function<void(Scene&)> prepare = [](Scene&) {};
  Limits limits = {};
  Trigger trigger = Trigger::kNone;
  int lines = 0;   // for kOnLines
  int signal = 0;  // sent on the trigger
  int status = 0;  // expected exit status, or -1 when `signal` ends the run
  std::string err = "";
  std::set<std::string> left;  // the entries of the working directory afterwards
  std::function<void(Scene&, const Outcome&)> check = [](Scene&, const Outcome&) {};
};

std::string Entry(const std::string& key, const std::string& value) {
  return "<" + key + " Value=\"" + value + "\"/>\r\n";
}

// One sphere of radius 10 on a grid of 2^nFFT points, written to `out`.
std::string Sphere(int nFFT, const std::string& out) {
  return Entry("nFFT", std::to_string(nFFT)) + Entry("mFFT", "10") + Entry("Ns", "1") +
         Entry("Vv1", "0.1") + Entry("Mu1", "10") + Entry("OUT", out);
}

// Three log-normal scales in union: a tabulation of about a second at 2^22.
std::string SlowTabulation() {
  std::string entries = Entry("nFFT", "22") + Entry("mFFT", "10") + Entry("Ns", "3") +
                        Entry("Law", "Log-Normal") + Entry("ModOp", "Union") +
                        Entry("OUT", "result.dat");
  for (const char* i : {"1", "2", "3"}) {
    entries += Entry(std::string("Vv") + i, "0.1") + Entry(std::string("Mu") + i, "1") +
               Entry(std::string("Sig") + i, "0.5");
  }
  return entries;
}

// A result file of a sphere run of 2^nFFT points: the header and N/2 - 2 rows.
void ExpectWholeResult(const std::string& text, int nFFT) {
  EXPECT_EQ(text.substr(0, 22), kHeader);
  EXPECT_EQ(text.size(), 22u + ((std::size_t{1} << nFFT) / 2 - 2) * 29u);
}

// A null device of the test's own where it may make one (as root), so that a
// fault could never replace the system's; else a link to /dev/null, which
// only root could replace.
void MakeNullDevice(Scene& scene) {
  const fs::path node = scene.dir / "null";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    fs::create_symlink("/dev/null", node);
  }
}

// What a writer sends through the FIFO until it closes it; gives up after
// `seconds` without a writer, so that a program that never opens the FIFO
// cannot hang the test.
std::string ReadFifo(const fs::path& path, int seconds = 60) {
  std::string received;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return received;
  // Before a writer comes, poll reports nothing, not even a hang-up.
  for (int waited = 0; waited < seconds * 10;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      ++waited;
      continue;
    }
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return received;
}

void KeepOldResult(Scene& scene) {
  scene.work.Write("result.dat", kOldResult);
}

void ExpectOldResult(Scene& scene, const Outcome&) {
  EXPECT_EQ(scene.work.Read("result.dat"), kOldResult);
}

// 2^16 points, M = 2^6, radius 10: qmin = pi / 640, qmax = 32766 qmin.
const std::string kQRange16 =
    "SPECIAL MESSAGE qmin =  4.908739E-03, qmax =  1.608397E+02\r\n"
    "qmin =  4.908739E-03, qmax =  1.608397E+02\r\n";

const std::string kLong255(255, 'n');

// A link "link.dat" to "data/curve.dat", with or without a file there.
void MakeLink(Scene& scene, bool withFile) {
  fs::create_directory(scene.dir / "data");
  if (withFile) scene.work.Write("data/curve.dat", kOldResult);
  fs::create_symlink("data/curve.dat", scene.dir / "link.dat");
}

void ExpectLinkToNewResult(Scene& scene, const Outcome&) {
  EXPECT_TRUE(fs::is_symlink(scene.dir / "link.dat"));
  ExpectWholeResult(scene.work.Read("data/curve.dat"), 16);
}

std::vector<OddCase> OddCases() {
  const std::set<std::string> parameters = {"KORVELDANE.xml"};
  const std::set<std::string> withResult = {"KORVELDANE.xml", "result.dat"};
  const std::set<std::string> withLink = {"KORVELDANE.xml", "link.dat", "data", "data/curve.dat"};
  std::vector<OddCase> cases = {
      {.name = "LinkToAFileElsewhere",
       .entries = Sphere(16, "link.dat"),
       .prepare = [](Scene& s) { MakeLink(s, true); },
       .left = withLink,
       .check = ExpectLinkToNewResult},
      {.name = "DanglingLink",
       .entries = Sphere(16, "link.dat"),
       .prepare = [](Scene& s) { MakeLink(s, false); },
       .left = withLink,
       .check = ExpectLinkToNewResult},
      {.name = "Device",
       .entries = Sphere(16, "null"),
       .prepare = MakeNullDevice,
       .left = {"KORVELDANE.xml", "null"},
       .check =
           [](Scene& s, const Outcome& outcome) {
             EXPECT_TRUE(fs::is_character_file(s.dir / "null"));
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             EXPECT_EQ(outcome.out, kQRange16);
           }},
      {.name = "Fifo",
       .entries = Sphere(16, "pipe"),
       .prepare =
           [](Scene& s) {
             ASSERT_EQ(mkfifo((s.dir / "pipe").c_str(), 0600), 0);
             s.reader = std::thread([&s] { s.received = ReadFifo(s.dir / "pipe"); });
           },
       .left = {"KORVELDANE.xml", "pipe"},
       .check =
           [](Scene& s, const Outcome&) {
             s.reader.join();
             ExpectWholeResult(s.received, 16);
             EXPECT_TRUE(fs::is_fifo(s.dir / "pipe"));
           }},
      {.name = "NameOf255Characters",
       .entries = Sphere(12, kLong255),
       .left = {"KORVELDANE.xml", kLong255},
       .check = [](Scene& s, const Outcome&) { ExpectWholeResult(s.work.Read(kLong255), 12); }},
      {.name = "NameOf257Characters",
       .entries = Sphere(12, std::string(257, 'n')),
       .prepare = KeepOldResult,
       .status = 2,
       .err = "KORVELDANE.xml: the file name of OUT is longer than 256 characters\n",
       .left = withResult,
       .check =
           [](Scene& s, const Outcome& outcome) {
             ExpectOldResult(s, outcome);
             EXPECT_EQ(outcome.out, "");
           }},
      {.name = "FileSizeLimit",
       .entries = Sphere(16, "result.dat"),
       .prepare = KeepOldResult,
       .limits = {RLIM_INFINITY, 64 << 10},
       .status = 2,
       .err = "cannot write result file result.dat: File too large\n",
       .left = withResult,
       .check =
           [](Scene& s, const Outcome& outcome) {
             ExpectOldResult(s, outcome);
             EXPECT_EQ(outcome.out, kQRange16);  // the lines already written stay
           }},
      // The console lines reach a pipe before the pause and before the long
      // tabulation, not only when the program ends.
      {.name = "RefusalLineBeforeThePause",
       .entries = Entry("mFFT", "4"),
       .trigger = Trigger::kOnLines,
       .lines = 1,
       .signal = SIGKILL,
       .status = -1,
       .left = parameters,
       .check =
           [](Scene&, const Outcome& outcome) {
             EXPECT_EQ(outcome.out, "SPECIAL MESSAGE Error : missing parameter nFFT\r\n");
           }},
      {.name = "QRangeBeforeTheTabulation",
       .entries = SlowTabulation(),
       .trigger = Trigger::kOnLines,
       .lines = 2,
       .signal = SIGKILL,
       .status = -1,
       .left = parameters,
       .check =
           [](Scene&, const Outcome& outcome) {
             EXPECT_EQ(outcome.out.rfind("SPECIAL MESSAGE qmin = ", 0), 0u) << outcome.out;
             EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 2);
           }},
  };
  // Ended while the result file is written: the previous result stays whole
  // and no temporary is left, whichever the signal.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    cases.push_back({.name = strsignal(signal_number),
                     .entries = Sphere(22, "result.dat"),
                     .prepare = KeepOldResult,
                     .trigger = Trigger::kWhileWriting,
                     .signal = signal_number,
                     .status = -1,
                     .left = withResult,
                     .check = ExpectOldResult});
  }
  return cases;
}

void PrintTo(const OddCase& c, std::ostream* out) {
  *out << c.name;
}

class OddFilesTest : public testing::TestWithParam<OddCase> {};

TEST_P(OddFilesTest, EndsAsAScientistWouldExpect) {
  const std::string binary = ProgramBinary();
  if (binary.empty()) GTEST_SKIP() << "KORVELDANE_BIN is not set";
  const OddCase& c = GetParam();
  Scene scene;
  const TempDirectory& work = scene.work;
  work.Write("KORVELDANE.xml", "<?xml version=\"1.0\"?>\r\n<Root>\r\n" + c.entries + "</Root>\r\n");
  c.prepare(scene);

  RunningProgram program(binary, work, c.limits);
  if (c.trigger == Trigger::kWhileWriting) {
    ASSERT_TRUE(program.WaitForOpenFileIn(work.Path(), work.Path() / "KORVELDANE.xml"));
    program.Signal(c.signal);
  } else if (c.trigger == Trigger::kOnLines) {
    program.ReadLines(c.lines);
    EXPECT_TRUE(program.Running()) << "the lines came only when the program ended";
    program.Signal(c.signal);
  }
  const Outcome outcome = program.Wait();
  if (c.status >= 0) {
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
  } else {
    EXPECT_EQ(outcome.signal, c.signal);
  }
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(work.Entries(), c.left);
  c.check(scene, outcome);
}

INSTANTIATE_TEST_SUITE_P(Runs, OddFilesTest, testing::ValuesIn(OddCases()), [](const auto& info) {
  std::string name = info.param.name;
  std::erase_if(name, [](char ch) { return !std::isalnum(ch); });
  return name;
});

// Under an address-space limit, every run either completes or ends with one
// line on standard error: never an abort inside the transform's library. The
// limits step across the grid's 32 MiB at 2^22 points, the room the transform
// needs after it, and enough for the whole run.
TEST(AddressSpaceLimit, EveryRunEndsWithAResultOrOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here";
#endif
  const std::string binary = ProgramBinary();
  if (binary.empty()) GTEST_SKIP() << "KORVELDANE_BIN is not set";
  TempDirectory work;
  work.Write("KORVELDANE.xml",
             "<?xml version=\"1.0\"?>\r\n<Root>\r\n" + Sphere(22, "result.dat") + "</Root>\r\n");
  std::set<std::string> failures;
  bool completed = false;
  for (rlim_t megabytes = 30; megabytes <= 80; megabytes += 2) {
    const Outcome outcome = RunProgramIn(binary, work, {megabytes << 20, RLIM_INFINITY});
    ASSERT_EQ(outcome.signal, 0) << megabytes << " MB";
    if (outcome.status == 0) {
      EXPECT_EQ(outcome.err, "") << megabytes << " MB";
      completed = true;
      continue;
    }
    EXPECT_EQ(outcome.status, 2) << megabytes << " MB";
    EXPECT_EQ(outcome.err.rfind("cannot allocate ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    failures.insert(outcome.err.substr(outcome.err.find(" for ")));
  }
  EXPECT_TRUE(completed);
  // Both the grid and the transform's room were refused at some limit.
  EXPECT_TRUE(failures.count(" for the covariance grid of 2^22 points\n")) << failures.size();
  EXPECT_TRUE(failures.count(" for the transform of the covariance grid of 2^22 points\n"));
}

}  // namespace
