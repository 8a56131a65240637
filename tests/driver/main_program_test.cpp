/*
 * Tests QRangeLines, which builds the two console lines of a run's q range, and RunProgram, which
 * is run whole in a fresh working directory with its console text, pauses and standard error
 * captured. The run cases tell apart a completed run, a refusal that still ends with status 0, and
 * a value that cannot be read, which ends with status 2.
 */
#include "driver/main_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "support/console_capture.h"
#include "support/temp_directory.h"

namespace {

struct QRangeCase {
  std::int32_t N;
  std::int32_t M;
  double L;
  std::string qmin;  // the printed fields
  std::string qmax;
};

class QRangeTest : public testing::TestWithParam<QRangeCase> {};

TEST_P(QRangeTest, LinesShowBothFieldsWithAndWithoutPrefix) {
  const QRangeCase& c = GetParam();
  // In each case qmax is (N/2 - 2) times qmin: for the first case that is 2046 times pi/2560.
  const auto lines = QRangeLines(c.N, c.M, c.L);
  const std::string range = "qmin = " + c.qmin + ", qmax = " + c.qmax;
  EXPECT_EQ(lines[0], "SPECIAL MESSAGE " + range);
  EXPECT_EQ(lines[1], range);
  // The 7 characters of "qmin = " and the 9 of ", qmax = " plus two 13-character fields make 42,
  // and "SPECIAL MESSAGE " adds 16 for 58.
  EXPECT_EQ(lines[0].size(), 58u);
  EXPECT_EQ(lines[1].size(), 42u);
}

// N = 2^12 with N/M = 2^8 and 2^4 (the latter an mFFT of 10 lowered to 8),
// one sphere of radius 10; and a value of each field checked against pi / (M L).
INSTANTIATE_TEST_SUITE_P(
    RunDriver, QRangeTest,
    testing::Values(QRangeCase{4096, 256, 10.0, " 1.227185E-03", " 2.510820E+00"},
                    QRangeCase{4096, 16, 10.0, " 1.963495E-02", " 4.017312E+01"},
                    QRangeCase{16, 2, 0.5, " 3.141593E+00", " 1.884956E+01"}));

// Runs the whole program in a fresh working directory, with the console,
// standard error and the pauses captured.
class RunProgramTest : public testing::Test {
 protected:
  // With an empty parameter_file no KORVELDANE.xml is written, so the program meets a missing
  // file. Standard error goes into errors_ only for the call.
  int Run(const std::string& parameter_file) {
    if (!parameter_file.empty()) directory_.Write("KORVELDANE.xml", parameter_file);
    std::streambuf* previous = std::cerr.rdbuf(errors_.rdbuf());
    const int status = RunProgram();
    std::cerr.rdbuf(previous);
    return status;
  }

  // directory_ is declared before working_, which is initialised from its path, so the directory
  // exists when it becomes the working directory.
  TempDirectory directory_;
  WorkingDirectory working_{directory_.Path()};
  ConsoleCapture console_;
  PauseRecorder pauses_;
  std::ostringstream errors_;
};

std::string ParameterFile(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n" + entries + "</Root>\n";
}

const std::string kSphereOfRadius10 =
    "<Ns Value=\"1\"/>\n<Law Value=\"constant\"/>\n<ModOp Value=\"Union\"/>\n"
    "<Vv1 Value=\"0.1\"/>\n<Mu1 Value=\"10\"/>\n<OUT Value=\"result.dat\"/>\n";

TEST_F(RunProgramTest, LoweredMFFTIsTheOneTheRunUses) {
  const int status =
      Run(ParameterFile("<nFFT Value=\"12\"/>\n<mFFT Value=\"10\"/>\n" + kSphereOfRadius10));
  // mFFT 10 is above nFFT - 3 = 9, so it is lowered to 8, and the q range printed is that of the
  // second QRangeCase.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(console_.Text(),
            "SPECIAL MESSAGE Warning : mFFT>nFFT-3, forced to nFFT-4\r\n"
            "SPECIAL PARAM mFFT  8\r\n"
            "SPECIAL MESSAGE qmin =  1.963495E-02, qmax =  4.017312E+01\r\n"
            "qmin =  1.963495E-02, qmax =  4.017312E+01\r\n");
  EXPECT_EQ(pauses_.Pauses(), std::vector<std::int32_t>{1000});
  EXPECT_EQ(errors_.str(), "");
  // Six header lines and N/2 - 2 rows.
  const std::string result = directory_.Read("result.dat");
  // rfind at position 0 checks that the header is the start of the file.
  EXPECT_EQ(result.rfind("NEW\r\n2\r\n0\r\n0\r\n0\r\n255\r\n", 0), 0u);
  std::size_t lines = 0;
  for (char c : result) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 6u + 2048u - 2u);
}

TEST_F(RunProgramTest, MissingParameterStopsWithStatus0) {
  // A missing file is no failure: the run ends with status 0, shows the refusal, records a pause
  // of 3000 instead of the 1000 of a completed run, and leaves KORVELDANE.xml behind.
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(console_.Text(), "SPECIAL MESSAGE Error : missing parameter nFFT\r\n");
  EXPECT_EQ(pauses_.Pauses(), std::vector<std::int32_t>{3000});
  EXPECT_EQ(errors_.str(), "");
  EXPECT_TRUE(std::filesystem::exists(directory_.Path() / "KORVELDANE.xml"));
}

TEST_F(RunProgramTest, UnreadableValueFailsWithStatus2AndOneLine) {
  EXPECT_EQ(Run(ParameterFile("<nFFT Value=\"twelve\"/>\n")), 2);
  EXPECT_EQ(console_.Text(), "");
  EXPECT_EQ(errors_.str(), "KORVELDANE.xml: value \"twelve\" of nFFT is not an integer\n");
  EXPECT_TRUE(pauses_.Pauses().empty());
}

TEST_F(RunProgramTest, RefusedRunTouchesNoResultFile) {
  directory_.Write("result.dat", "old");
  // The second Vv1 entry replaces the first, so scale 1 has 1.5 and the run is refused, leaving
  // the existing result.dat as it was.
  EXPECT_EQ(Run(ParameterFile("<nFFT Value=\"12\"/>\n<mFFT Value=\"4\"/>\n" + kSphereOfRadius10 +
                              "<Vv1 Value=\"1.5\"/>\n")),
            0);
  EXPECT_EQ(console_.Text(),
            "SPECIAL MESSAGE Error : volume fraction out of [0,1) for scale  1\r\n");
  EXPECT_EQ(directory_.Read("result.dat"), "old");
}

}  // namespace
