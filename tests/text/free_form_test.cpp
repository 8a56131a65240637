/*
 * Table-driven checks of ReadFreeForm for 32-bit integers and doubles, and of ReadFreeFormText for
 * a blank-padded text field of a given width. Each case starts its target at a sentinel, so the
 * expected value shows whether the reader wrote it: only kStored does. kUnchanged comes from an
 * empty item, one opening with a comma or slash. kFailed comes from blank input, trailing junk or
 * an out-of-range number, and kTooLong from text wider than the field.
 */
#include "text/free_form.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// No case stores these sentinels, so a target still holding one proves the reader did not write.
constexpr std::int32_t kBefore = -777;
constexpr double kBeforeReal = -777.5;
}  // namespace

// An item ends at a blank, comma or slash and has to be a whole, optionally signed decimal integer
// within the 32-bit range. 2147483648 fails rather than wrapping, and a decimal point, exponent,
// quote or second sign fails the whole read.
TEST(FreeFormInteger, ReadsTheFirstItem) {
  struct {
    const char* text;
    ReadOutcome outcome;
    std::int32_t value;  // kBefore when unchanged
  } const cases[] = {
      {"12", ReadOutcome::kStored, 12},
      {"   12", ReadOutcome::kStored, 12},
      {"\t12", ReadOutcome::kStored, 12},
      {"12 and more words", ReadOutcome::kStored, 12},
      {"12,", ReadOutcome::kStored, 12},
      {"12/", ReadOutcome::kStored, 12},
      {"+7", ReadOutcome::kStored, 7},
      {"-3", ReadOutcome::kStored, -3},
      {"007", ReadOutcome::kStored, 7},
      {"2147483647", ReadOutcome::kStored, 2147483647},
      {"-2147483648", ReadOutcome::kStored, -2147483647 - 1},
      {", 12", ReadOutcome::kUnchanged, kBefore},
      {"/12", ReadOutcome::kUnchanged, kBefore},
      {"", ReadOutcome::kFailed, kBefore},
      {"    ", ReadOutcome::kFailed, kBefore},
      {"12.5", ReadOutcome::kFailed, kBefore},
      {"1e3", ReadOutcome::kFailed, kBefore},
      {"12\"", ReadOutcome::kFailed, kBefore},
      {"-", ReadOutcome::kFailed, kBefore},
      {"+-1", ReadOutcome::kFailed, kBefore},
      {"2147483648", ReadOutcome::kFailed, kBefore},
      {"-2147483649", ReadOutcome::kFailed, kBefore},
      {"99999999999999999999999", ReadOutcome::kFailed, kBefore},
      {"3*4", ReadOutcome::kFailed, kBefore},
      {"twelve", ReadOutcome::kFailed, kBefore},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a write from an earlier case cannot make a later kUnchanged look
    // right.
    std::int32_t target = kBefore;
    EXPECT_EQ(ReadFreeForm(c.text, target), c.outcome) << '"' << c.text << '"';
    EXPECT_EQ(target, c.value) << '"' << c.text << '"';
  }
}

// e, E, d and D all mark the exponent, and a comma ends the number rather than acting as a decimal
// point. An underflow such as 1e-400 is stored as 0.0 while an overflow fails, and infinities, NaN
// and hexadecimal forms are refused.
TEST(FreeFormReal, ReadsDecimalAndExponentForms) {
  struct {
    const char* text;
    ReadOutcome outcome;
    double value;
  } const cases[] = {
      {"0.1", ReadOutcome::kStored, 0.1},
      {" 10", ReadOutcome::kStored, 10.0},
      {"-1.5", ReadOutcome::kStored, -1.5},
      {"+2.", ReadOutcome::kStored, 2.0},
      {".5", ReadOutcome::kStored, 0.5},
      {"1e3", ReadOutcome::kStored, 1000.0},
      {"1E-3", ReadOutcome::kStored, 0.001},
      {"2.5d2", ReadOutcome::kStored, 250.0},
      {"2.5D+2", ReadOutcome::kStored, 250.0},
      {"1.0 nm", ReadOutcome::kStored, 1.0},
      {"3,4", ReadOutcome::kStored, 3.0},
      {"1e-400", ReadOutcome::kStored, 0.0},
      {",", ReadOutcome::kUnchanged, kBeforeReal},
      {"/", ReadOutcome::kUnchanged, kBeforeReal},
      {" ", ReadOutcome::kFailed, kBeforeReal},
      {"1.5x", ReadOutcome::kFailed, kBeforeReal},
      {"0.1\"", ReadOutcome::kFailed, kBeforeReal},
      {".", ReadOutcome::kFailed, kBeforeReal},
      {"e5", ReadOutcome::kFailed, kBeforeReal},
      {"1e", ReadOutcome::kFailed, kBeforeReal},
      {"1.0+5", ReadOutcome::kFailed, kBeforeReal},
      {"1q5", ReadOutcome::kFailed, kBeforeReal},
      {"1e400", ReadOutcome::kFailed, kBeforeReal},
      {"-1e400", ReadOutcome::kFailed, kBeforeReal},
      {"inf", ReadOutcome::kFailed, kBeforeReal},
      {"Infinity", ReadOutcome::kFailed, kBeforeReal},
      {"NaN", ReadOutcome::kFailed, kBeforeReal},
      {"0x10", ReadOutcome::kFailed, kBeforeReal},
      {"2*0.5", ReadOutcome::kFailed, kBeforeReal},
  };
  for (const auto& c : cases) {
    double target = kBeforeReal;
    EXPECT_EQ(ReadFreeForm(c.text, target), c.outcome) << '"' << c.text << '"';
    // The comparison is exact, so the reader has to produce the same double the compiler makes
    // from the literal, for instance 0.1.
    EXPECT_EQ(target, c.value) << '"' << c.text << '"';
  }
}

// A bare word ends at a blank or comma. Single or double quotes keep the blanks and commas inside
// them, '' stores an empty text, and a quote without its closing partner fails.
TEST(FreeFormText, ReadsAWordOrAQuotedText) {
  const std::string before(8, '#');
  struct {
    const char* text;
    ReadOutcome outcome;
    const char* value;  // nullptr when unchanged
  } const cases[] = {
      {"result.dat", ReadOutcome::kStored, "result.dat"},
      {"  result.dat  ", ReadOutcome::kStored, "result.dat"},
      {"two words", ReadOutcome::kStored, "two"},
      {"'two words'", ReadOutcome::kStored, "two words"},
      {"\"two, words\" more", ReadOutcome::kStored, "two, words"},
      {"a,b", ReadOutcome::kStored, "a"},
      // Names are paths: a slash belongs to the name.
      {"runs/a1.dat", ReadOutcome::kStored, "runs/a1.dat"},
      {"/data/x.dat", ReadOutcome::kStored, "/data/x.dat"},
      {"'/data/my run.dat'", ReadOutcome::kStored, "/data/my run.dat"},
      {"''", ReadOutcome::kStored, ""},
      {",x", ReadOutcome::kUnchanged, nullptr},
      {"", ReadOutcome::kFailed, nullptr},
      {"   ", ReadOutcome::kFailed, nullptr},
      {"'no closing quote", ReadOutcome::kFailed, nullptr},
  };
  for (const auto& c : cases) {
    std::string target = before;
    EXPECT_EQ(ReadFreeFormText(c.text, target, 256), c.outcome) << c.text;
    if (c.value == nullptr) {
      EXPECT_EQ(target, before) << c.text;
    } else {
      // A stored text fills the whole field width and is padded with blanks.
      EXPECT_EQ(target.size(), 256u);
      // Compares the text before the padding. For '' find_last_not_of returns npos, npos + 1 wraps
      // to 0, and substr(0, 0) gives the expected empty string.
      EXPECT_EQ(target.substr(0, target.find_last_not_of(' ') + 1), c.value) << c.text;
    }
  }
}

// With a field of 4, a shorter text is padded, so "abc" becomes "abc ". A longer one returns
// kTooLong and leaves the target as it was instead of storing its first four characters.
TEST(FreeFormText, RefusesANameLongerThanTheFieldInsteadOfCuttingIt) {
  const std::string before = "####";
  struct {
    const char* text;
    ReadOutcome outcome;
    const char* value;  // nullptr when unchanged
  } const cases[] = {
      {"abcd", ReadOutcome::kStored, "abcd"},
      {"abc", ReadOutcome::kStored, "abc "},
      {"abcde", ReadOutcome::kTooLong, nullptr},
      {"abcdefgh", ReadOutcome::kTooLong, nullptr},
      {"abcd efgh", ReadOutcome::kStored, "abcd"},  // only the name counts
      {"'abcd'", ReadOutcome::kStored, "abcd"},
      {"'abcd   '", ReadOutcome::kStored, "abcd"},  // trailing blanks do not count
      {"' abcd'", ReadOutcome::kTooLong, nullptr},  // leading blanks do
      {"'ab cde'", ReadOutcome::kTooLong, nullptr},
  };
  for (const auto& c : cases) {
    std::string target = before;
    EXPECT_EQ(ReadFreeFormText(c.text, target, 4), c.outcome) << c.text;
    // Compares the whole string, so the padding blanks are checked too.
    EXPECT_EQ(target, c.value == nullptr ? before : c.value) << c.text;
  }
}
