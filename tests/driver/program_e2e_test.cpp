// Runs the program itself, as a front end would: in a fresh working
// directory, with its standard output and standard error kept byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/program_runner.h"
#include "support/temp_directory.h"

namespace {

// Fixture that gives each test the program's path and a fresh working directory. Each test runs
// the program once with RunProgramIn and then checks its status, both streams byte for byte, and
// what is left in the directory.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    binary_ = ProgramBinary();
    // Without KORVELDANE_BIN the tests skip instead of failing, so the suite still runs where the
    // program has not been built.
    if (binary_.empty()) GTEST_SKIP() << "KORVELDANE_BIN is not set";
  }

  Outcome Run() { return RunProgramIn(binary_, work_); }

  std::string binary_;
  TempDirectory work_;
};

// Wraps ready-made entries in the XML declaration and a Root element with CR LF line ends; each
// entry must carry its own CR LF.
std::string ParameterFile(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root>\r\n" + entries + "</Root>\r\n";
}

// One scale with a constant law, Vv1 0.1 and Mu1 10, written to result.dat; the tests put nFFT and
// mFFT in front of it.
const std::string kSphereOfRadius10 =
    "<Ns Value=\"1\"/>\r\n<Law Value=\"constant\"/>\r\n<Vv1 Value=\"0.1\"/>\r\n"
    "<Mu1 Value=\"10\"/>\r\n<OUT Value=\"result.dat\"/>\r\n";

// Counts LF bytes only, so a CR LF line counts once and a last line without LF is not counted.
std::size_t CountLines(const std::string& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// With no parameter file, the program creates an empty KORVELDANE.xml, reports the first missing
// parameter on standard output and still exits 0.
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
  // The q range is printed twice, once as a SPECIAL MESSAGE line and once plain.
  EXPECT_EQ(outcome.out,
            "SPECIAL MESSAGE qmin =  1.227185E-03, qmax =  2.510820E+00\r\n"
            "qmin =  1.227185E-03, qmax =  2.510820E+00\r\n");
  EXPECT_EQ(outcome.err, "");
  // nFFT 12 gives N = 4096, so N/2 - 2 = 2046 rows follow the six header lines.
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 2048u - 2u);
}

// mFFT 10 is above nFFT-3 = 9, so it becomes nFFT-4 = 8. Both q bounds come out 2^(8-4) = 16 times
// those of the mFFT 4 run, for example 1.227185E-03 × 16 = 1.963495E-02.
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
  // The row count depends on nFFT alone, so lowering mFFT leaves it at 2052 lines.
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 2048u - 2u);
}

TEST_F(ProgramTest, FractionTooSmallForAGrainStopsBeforeAnyResult) {
  work_.Write("KORVELDANE.xml",
              ParameterFile("<nFFT Value=\"12\"/>\r\n<mFFT Value=\"4\"/>\r\n<Ns Value=\"1\"/>\r\n"
                            "<Law Value=\"constant\"/>\r\n<Vv1 Value=\"1e-17\"/>\r\n"
                            "<Mu1 Value=\"10\"/>\r\n<OUT Value=\"result.dat\"/>\r\n"));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  // This error still gives exit status 0; only the missing result file tells it apart from a
  // normal run.
  EXPECT_EQ(outcome.out, "SPECIAL MESSAGE Error : volume fraction too small for scale  1\r\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(std::filesystem::exists(work_.Path() / "result.dat"));
}

TEST_F(ProgramTest, UnreadableValueExits2WithOneLineOnStandardError) {
  work_.Write("KORVELDANE.xml", ParameterFile("<nFFT Value=\"12\"/>\r\n<Mu1 Value=\"1.5x\"/>\r\n"));
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  // Exit status 2, nothing on standard output, and one line naming the file, the raw value and the
  // key; it is reported although mFFT and the other parameters are missing.
  EXPECT_EQ(outcome.err, "KORVELDANE.xml: value \"1.5x\" of Mu1 is not a number\n");
}

TEST_F(ProgramTest, UnreadableParameterFileExits2WithOneLineOnStandardError) {
  // A directory in the parameter file's place makes reading fail; the message ends with the
  // system's error text.
  std::filesystem::create_directory(work_.Path() / "KORVELDANE.xml");
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "cannot read parameter file KORVELDANE.xml: Is a directory\n");
}

TEST_F(ProgramTest, ExampleParameterFileRuns) {
  // Three parent steps lead from this source file's directory to the top of the tree, where
  // examples/ is looked up; this works only when __FILE__ resolves from the test's working
  // directory.
  const std::filesystem::path example =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" /
      "KORVELDANE.xml";
  ASSERT_TRUE(std::filesystem::exists(example)) << example;
  std::filesystem::copy_file(example, work_.Path() / "KORVELDANE.xml");
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  // rfind with start 0 checks that the output begins with the prefix.
  EXPECT_EQ(outcome.out.rfind("SPECIAL MESSAGE qmin = ", 0), 0u) << outcome.out;
  EXPECT_EQ(CountLines(outcome.out), 2u) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  // nFFT 16: N/2 - 2 rows after the six header lines.
  EXPECT_EQ(CountLines(work_.Read("result.dat")), 6u + 32768u - 2u);
}

}  // namespace
