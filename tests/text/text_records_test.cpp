/*
 * Checks the console line writers, the text-field helpers and the exceptions that end a run.
 * WriteLine and WriteFreeFormLine are checked on the exact bytes they write, the latter through
 * ConsoleCapture. The field helpers and Printable are checked on the strings they return, and
 * StopRun, FailRun and FailAllocation on the exception type and its message.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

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

// Each piece is a blank plus up to 79 characters. 80 characters give lines of 80 and 2, and 512 =
// 6 × 79 + 38 leaves a last line of 39.
TEST(FreeFormLine, CutsIntoPiecesOfSeventyNine) {
  struct {
    std::size_t length;
    std::vector<std::size_t> line_lengths;  // with the leading blank, without CR LF
  } const cases[] = {
      {1, {2}}, {79, {80}}, {80, {80, 2}}, {158, {80, 80}}, {512, {80, 80, 80, 80, 80, 80, 39}},
  };
  for (const auto& c : cases) {
    std::string text;
    // Letters cycle from a to z, so a cut in the wrong place changes the expected text.
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // Made inside the loop, so each case's capture starts empty.
    ConsoleCapture console;
    WriteFreeFormLine(text);
    std::string expected;
    std::size_t start = 0;
    for (std::size_t n : c.line_lengths) {
      // n - 1 because the expected length counts the leading blank.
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
  // Only blanks count as trailing padding, so the tab stays. The TextEqual checks below also treat
  // tabs, case and leading blanks as significant.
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

// Bytes from blank to tilde pass through, except that a backslash is doubled. Tab, line feed and
// carriage return get short escapes, and every other byte, NUL included, becomes \x with two
// lowercase hex digits.
TEST(TextField, PrintableShowsEveryOtherByteEscaped) {
  using namespace std::string_view_literals;
  struct {
    std::string_view text;
    std::string_view shown;
  } const cases[] = {
      {"", ""},
      {" result-1.dat ~", " result-1.dat ~"},  // 0x20 and 0x7e are the printable ends
      {"\t\n\r", R"(\t\n\r)"},
      {"1\x1b[2J\r5", R"(1\x1b[2J\r5)"},
      {"a\0b"sv, R"(a\x00b)"},
      {"\x1f\x7f", R"(\x1f\x7f)"},
      {"caf\xc3\xa9", R"(caf\xc3\xa9)"},
      {"\xff", R"(\xff)"},
      // A backslash is doubled, so that the escaped form of a byte and the
      // same characters written in the text differ.
      {R"(a\b)", R"(a\\b)"},
      {R"(\x1b)", R"(\\x1b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

// 8589934608 is 8 GiB plus 16 bytes and still reads 8.0 GiB, while 4194304 is exactly 4 MiB.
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
