// Runs the program itself, as a front end would: in a fresh working
// directory, with its standard output and standard error kept byte for byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/temp_directory.h"

namespace {

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("KORVELDANE_BIN");
    if (binary == nullptr || *binary == '\0') GTEST_SKIP() << "KORVELDANE_BIN is not set";
    binary_ = binary;
  }

  // Runs the program in `work_`, its output going to files in `captures_`.
  Outcome Run() {
    const std::string out_path = (captures_.Path() / "stdout").string();
    const std::string err_path = (captures_.Path() / "stderr").string();
    const std::string work = work_.Path().string();
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome outcome;
    if (out < 0 || err < 0) {
      ADD_FAILURE() << "cannot create the capture files";
      return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(work.c_str()) == 0 && dup2(out, STDOUT_FILENO) >= 0 &&
          dup2(err, STDERR_FILENO) >= 0) {
        execl(binary_.c_str(), binary_.c_str(), static_cast<char*>(nullptr));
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
    outcome.out = captures_.Read("stdout");
    outcome.err = captures_.Read("stderr");
    return outcome;
  }

  std::string binary_;
  TempDirectory work_;
  TempDirectory captures_;
};

std::string ParameterFile(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root>\r\n" + entries + "</Root>\r\n";
}

const std::string kSphereOfRadius10 =
    "<Ns Value=\"1\"/>\r\n<Law Value=\"constant\"/>\r\n<Vv1 Value=\"0.1\"/>\r\n"
    "<Mu1 Value=\"10\"/>\r\n<OUT Value=\"result.dat\"/>\r\n";

std::size_t CountLines(const std::string& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

TEST_F(ProgramTest, EmptyDirectoryGetsEmptyParameterFileAndMissingParameterLine) {
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "SPECIAL MESSAGE Error : missing parameter nFFT\r\n");
  EXPECT_EQ(outcome.err, "");
  const std::filesystem::path file = work_.Path() / "KORVELDANE.xml";
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(ProgramTest, NormalRunPrintsQRangeAndWritesResultFile) {
  work_.Write("KORVELDANE.xml",
              ParameterFile("<nFFT Value=\"12\"/>\r\n<mFFT Value=\"4\"/>\r\n" + kSphereOfRadius10));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "SPECIAL MESSAGE qmin =  1.227185E-03, qmax =  2.510820E+00\r\n"
            "qmin =  1.227185E-03, qmax =  2.510820E+00\r\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 2048u - 2u);
}

TEST_F(ProgramTest, TooLargeMFFTIsLoweredAndTheRunGoesOn) {
  work_.Write("KORVELDANE.xml", ParameterFile("<nFFT Value=\"12\"/>\r\n<mFFT Value=\"10\"/>\r\n" +
                                              kSphereOfRadius10));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "SPECIAL MESSAGE Warning : mFFT>nFFT-3, forced to nFFT-4\r\n"
            "SPECIAL PARAM mFFT  8\r\n"
            "SPECIAL MESSAGE qmin =  1.963495E-02, qmax =  4.017312E+01\r\n"
            "qmin =  1.963495E-02, qmax =  4.017312E+01\r\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 2048u - 2u);
}

TEST_F(ProgramTest, UnreadableValueExits2WithOneLineOnStandardError) {
  work_.Write("KORVELDANE.xml", ParameterFile("<nFFT Value=\"12\"/>\r\n<Mu1 Value=\"1.5x\"/>\r\n"));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "KORVELDANE.xml: value \"1.5x\" of Mu1 is not a number\n");
}

TEST_F(ProgramTest, ExampleParameterFileRuns) {
  const std::filesystem::path example =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" /
      "KORVELDANE.xml";
  ASSERT_TRUE(std::filesystem::exists(example)) << example;
  std::filesystem::copy_file(example, work_.Path() / "KORVELDANE.xml");
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("SPECIAL MESSAGE qmin = ", 0), 0u) << outcome.out;
  EXPECT_EQ(CountLines(outcome.out), 2u) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  // nFFT 16: N/2 - 2 rows after the six header lines.
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 32768u - 2u);
}

}  // namespace
