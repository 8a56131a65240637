#include <gtest/gtest.h>

#include <sstream>

#include "support/console_capture.h"
#include "text/lines.h"
#include "text/stop.h"
#include "text/text_field.h"

TEST(Line, EndsWithCarriageReturnAndLineFeedOnly) {
  std::ostringstream out;
  WriteLine(out, "NEW");
  WriteLine(out, "");
  WriteLine(out, " x ");
  EXPECT_EQ(out.str(), "NEW\r\n\r\n x \r\n");
}

TEST(FreeFormLine, CutsIntoPiecesOfSeventyNine) {
  struct {
    std::size_t length;
    std::vector<std::size_t> line_lengths;  // with the leading blank, without CR LF
  } const cases[] = {
      {1, {2}}, {79, {80}}, {80, {80, 2}}, {158, {80, 80}}, {512, {80, 80, 80, 80, 80, 80, 39}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    ConsoleCapture console;
    WriteFreeFormLine(text);
    std::string expected;
    std::size_t start = 0;
    for (std::size_t n : c.line_lengths) {
      expected.append(1, ' ').append(text, start, n - 1).append("\r\n");
      start += n - 1;
    }
    EXPECT_EQ(console.Text(), expected) << c.length;
  }
}

TEST(FreeFormLine, KeepsTrailingBlanks) {
  ConsoleCapture console;
  WriteFreeFormLine("x<0 in gser  ");
  EXPECT_EQ(console.Text(), " x<0 in gser  \r\n");
}

TEST(TextField, PadsCutsAndComparesWithoutTrailingBlanks) {
  EXPECT_EQ(TextField("KORVELDANE.xml", 32), "KORVELDANE.xml" + std::string(18, ' '));
  EXPECT_EQ(TextField("abcdef", 3), "abc");
  EXPECT_EQ(Trimmed("a b \t  "), "a b \t");
  EXPECT_EQ(Trimmed("   "), "");
  EXPECT_TRUE(TextEqual("Gamma", "Gamma   "));
  EXPECT_TRUE(TextEqual("", "    "));
  EXPECT_FALSE(TextEqual("Gamma", "gamma"));
  EXPECT_FALSE(TextEqual("Gamma", " Gamma"));
  EXPECT_FALSE(TextEqual("Gamma\t", "Gamma"));
}

TEST(Stop, StopAndFailureAreDistinctExceptions) {
  EXPECT_THROW(StopRun(), RunStopped);
  try {
    FailRun("KORVELDANE.xml: value \"x\" of nFFT is not an integer");
    FAIL();
  } catch (const RunFailed& failure) {
    EXPECT_EQ(failure.message, "KORVELDANE.xml: value \"x\" of nFFT is not an integer");
  }
}

TEST(TextField, StrippedDropsBlanksAtBothEndsOnly) {
  EXPECT_EQ(Stripped("  runs/a 1.dat   "), "runs/a 1.dat");
  EXPECT_EQ(Stripped("\tname "), "\tname");
  EXPECT_EQ(Stripped("    "), "");
}

TEST(Stop, AllocationFailureSaysHowMuchWasNeeded) {
  struct {
    double bytes;
    const char* message;
  } const cases[] = {
      {8589934608.0, "cannot allocate 8.0 GiB for the grid"},
      {4194304.0, "cannot allocate 4.0 MiB for the grid"},
  };
  for (const auto& c : cases) {
    try {
      FailAllocation(c.bytes, "the grid");
      FAIL();
    } catch (const RunFailed& failure) {
      EXPECT_EQ(failure.message, c.message);
    }
  }
}
