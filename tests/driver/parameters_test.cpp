/*
 * Checks how ReadParameters fills a ParameterSet from the parameter file in the working directory:
 * which lines and entries count, how integers, reals, named codes and the result file's name are
 * read, which values end the run with a RunFailed message, and how a missing, unreadable or FIFO
 * file is handled. Every case starts from Before(), a set of sentinel values, and compares the
 * whole set through Describe, so a field changed by mistake shows as clearly as one left
 * unchanged. The fixtures run in a fresh temporary directory that is made the working directory.
 */
#include "driver/parameters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_directory.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

const std::string kName = TextField("KORVELDANE.xml", kParameterFileNameLength);
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";

std::string Entry(std::string_view key, std::string_view value) {
  return "<" + std::string(key) + " Value=\"" + std::string(value) + "\"/>\n";
}

// A parameter set whose every field differs from what any entry below
// stores, so that an unchanged field and a field set to its default differ.
ParameterSet Before() {
  // Every numeric field gets -7 and OUT gets "previous.dat"; the given flags are left as
  // ParameterSet starts them.
  ParameterSet params;
  params.nFFT = params.mFFT = params.Ns = -7;
  params.Law = params.ModOp = params.LogScale = params.AbsScale = -7;
  params.Vv = {-7.0, -7.0, -7.0};
  params.Mu = {-7.0, -7.0, -7.0};
  params.Sig = {-7.0, -7.0, -7.0};
  params.OUT = TextField("previous.dat", 256);
  return params;
}

// Prints every field, the given flags, and OUT between brackets with its length, so that trailing
// blanks count. 17 significant digits make two doubles print alike only when they are equal, and
// comparing the strings shows the whole set in a failure message.
std::string Describe(const ParameterSet& p) {
  std::ostringstream s;
  s << std::setprecision(17) << "nFFT " << p.nFFT << (p.givenNFFT ? " given" : "") << ", mFFT "
    << p.mFFT << (p.givenMFFT ? " given" : "") << ", Ns " << p.Ns << (p.givenNs ? " given" : "")
    << ", Law " << p.Law << ", ModOp " << p.ModOp << ", LogScale " << p.LogScale << ", AbsScale "
    << p.AbsScale << ", OUT [" << p.OUT << "] (" << p.OUT.size() << " characters)"
    << (p.givenOUT ? " given" : "");
  // Index i holds the entries whose key ends in i + 1, so Vv1 sets Vv[0].
  for (int i = 0; i < 3; ++i)
    s << ", scale " << i + 1 << " " << p.Vv[i] << " " << p.Mu[i] << " " << p.Sig[i];
  return s.str();
}

class ParameterFileTest : public testing::Test {
 protected:
  // Fields the file does not mention keep -7, and a RunFailed thrown by ReadParameters reaches the
  // caller.
  ParameterSet ReadFile(const std::string& contents) {
    directory_.Write("KORVELDANE.xml", contents);
    ParameterSet params = Before();
    ReadParameters(kName, params);
    return params;
  }

  // directory_ is declared before working_, which is initialised from its path, so the directory
  // exists before it becomes the working directory.
  TempDirectory directory_;
  WorkingDirectory working_{directory_.Path()};
};

struct ReadCase {
  const char* name;
  std::string file;
  // Applied to a copy of Before() to build the expected set; a case that expects no change passes
  // an empty lambda.
  void (*expect)(ParameterSet&);  // the changes from Before()
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Fillers(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "<!-- filler -->\n";
  return lines;
}

// The first two lines are skipped whatever they hold. A line that starts with "</Root>", with only
// blanks after it, ends the reading. The key runs from the first character, after an optional "<",
// up to the blanks before Value=, and it must match in case. A later entry replaces an earlier
// one. Only quotes within the first 512 characters of a line bound the value.
const ReadCase kReadCases[] = {
    // Where entries are found.
    {"EntrySetsValue", kHead + Entry("nFFT", "12"),
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"IndentedEntry", kHead + "    " + Entry("nFFT", "12"),
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"FirstTwoLinesSkipped", Entry("nFFT", "12") + Entry("mFFT", "4") + Entry("Ns", "2"),
     [](ParameterSet& p) { p.Ns = 2, p.givenNs = true; }},
    {"NothingAfterRoot", kHead + Entry("Ns", "2") + "</Root>\n" + Entry("nFFT", "12"),
     [](ParameterSet& p) { p.Ns = 2, p.givenNs = true; }},
    {"RootWithTrailingBlanksEnds", kHead + "</Root>   \n" + Entry("nFFT", "12"),
     [](ParameterSet&) {}},
    {"IndentedRootDoesNotEnd", kHead + "  </Root>\n" + Entry("nFFT", "12"),
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"Line129IsReadLine130IsNot", kHead + Fillers(126) + Entry("nFFT", "12") + Entry("mFFT", "4"),
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"LastEntryWins", kHead + Entry("Mu1", "1.5") + Entry("Mu1", "2.5"),
     [](ParameterSet& p) { p.Mu[0] = 2.5; }},
    {"CrLfLineEnds",
     "<?xml version=\"1.0\"?>\r\n<Root>\r\n<OUT Value=\"a.dat\"/>\r\n</Root>\r\n" +
         Entry("nFFT", "12"),
     [](ParameterSet& p) { p.OUT = TextField("a.dat", 256), p.givenOUT = true; }},
    {"LastLineWithoutLineEnd", kHead + "<nFFT Value=\"12\"/>",
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"EmptyFile", "", [](ParameterSet&) {}},
    {"TwoLinesOnly", kHead, [](ParameterSet&) {}},
    {"QuotesBeyond512CharactersDoNotCount",
     kHead + "<Mu1 Value=\"2.5\"/>" + std::string(600, 'x') + "\"\n",
     [](ParameterSet& p) { p.Mu[0] = 2.5; }},
    // Keys.
    {"TwoBlanksBeforeValue", kHead + "<nFFT  Value=\"12\"/>\n",
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"KeyInOtherCaseIgnored", kHead + Entry("nfft", "12"), [](ParameterSet&) {}},
    {"KeyFromFirstCharacterWithoutBracket", kHead + "nFFT Value=\"12\"\n",
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"ElementWithoutValueIgnored", kHead + "<nFFT>12</nFFT>\n", [](ParameterSet&) {}},
    {"UnknownKeyIgnored", kHead + Entry("Colour", "blue"), [](ParameterSet&) {}},
    // Numbers.
    {"NullValueLeavesTargetUngiven", kHead + Entry("nFFT", ",12"), [](ParameterSet&) {}},
    {"SlashLeavesTarget", kHead + Entry("Mu2", "/"), [](ParameterSet&) {}},
    {"IntegerFollowedByWords", kHead + Entry("nFFT", "12 points"),
     [](ParameterSet& p) { p.nFFT = 12, p.givenNFFT = true; }},
    {"SignedInteger", kHead + Entry("mFFT", "+4") + Entry("Ns", "-1"),
     [](ParameterSet& p) { p.mFFT = 4, p.givenMFFT = true, p.Ns = -1, p.givenNs = true; }},
    {"RealsOfEveryScale",
     kHead + Entry("Vv1", "0.1") + Entry("Vv2", "2.5e-1") + Entry("Vv3", ".5") +
         Entry("Mu1", "10") + Entry("Mu2", "1.5D2") + Entry("Mu3", "-3") + Entry("Sig1", "0.3") +
         Entry("Sig2", "4d-1") + Entry("Sig3", "1E0"),
     [](ParameterSet& p) {
       // A real may start with a point or a sign and may take E or D in either case as its
       // exponent letter: "1.5D2" is 150 and "4d-1" is 0.4. An integer stops at the first blank,
       // so "12 points" gives 12, while a value starting with a comma leaves the target and its
       // given flag untouched.
       p.Vv = {0.1, 0.25, 0.5};
       p.Mu = {10.0, 150.0, -3.0};
       p.Sig = {0.3, 0.4, 1.0};
     }},
    // Named codes: exact text, case and leading blanks count, trailing blanks do not.
    {"LawExponential", kHead + Entry("Law", "Exponential"), [](ParameterSet& p) { p.Law = 1; }},
    {"LawGamma", kHead + Entry("Law", "Gamma"), [](ParameterSet& p) { p.Law = 2; }},
    {"LawGammaTrailingBlank", kHead + Entry("Law", "Gamma "), [](ParameterSet& p) { p.Law = 2; }},
    {"LawGammaLowerCase", kHead + Entry("Law", "gamma"), [](ParameterSet& p) { p.Law = 0; }},
    {"LawGammaLeadingBlank", kHead + Entry("Law", " Gamma"), [](ParameterSet& p) { p.Law = 0; }},
    {"LawLogNormal", kHead + Entry("Law", "Log-Normal"), [](ParameterSet& p) { p.Law = 3; }},
    {"LawEmpty", kHead + Entry("Law", ""), [](ParameterSet& p) { p.Law = 0; }},
    {"ModOpUnion", kHead + Entry("ModOp", "Union"), [](ParameterSet& p) { p.ModOp = 2; }},
    {"ModOpUnionLowerCase", kHead + Entry("ModOp", "union"), [](ParameterSet& p) { p.ModOp = 1; }},
    {"ModOpIntersection", kHead + Entry("ModOp", "Intersection"),
     [](ParameterSet& p) { p.ModOp = 3; }},
    {"ModOpS1S2UnionNotS1S3", kHead + Entry("ModOp", "(S1 n S2) u (Compl(S1) n S3)"),
     [](ParameterSet& p) { p.ModOp = 4; }},
    {"ModOpS1S2UnionS3", kHead + Entry("ModOp", "(S1 n S2) u S3"),
     [](ParameterSet& p) { p.ModOp = 5; }},
    {"ModOpEmpty", kHead + Entry("ModOp", ""), [](ParameterSet& p) { p.ModOp = 1; }},
    {"FlagsTrue", kHead + Entry("LogScale", "true") + Entry("AbsScale", "true  "),
     [](ParameterSet& p) { p.LogScale = 1, p.AbsScale = 1; }},
    {"FlagsOtherwiseFalse", kHead + Entry("LogScale", "True") + Entry("AbsScale", ""),
     [](ParameterSet& p) { p.LogScale = 0, p.AbsScale = 0; }},
    // The result file's name.
    {"NameFirstWord", kHead + Entry("OUT", "two words"),
     [](ParameterSet& p) { p.OUT = TextField("two", 256), p.givenOUT = true; }},
    {"NameQuoted", kHead + Entry("OUT", "'two words' more"),
     [](ParameterSet& p) { p.OUT = TextField("two words", 256), p.givenOUT = true; }},
    {"NameIsAPath", kHead + Entry("OUT", "out/run1/result.dat"),
     [](ParameterSet& p) { p.OUT = TextField("out/run1/result.dat", 256), p.givenOUT = true; }},
    {"NameQuotedPath", kHead + Entry("OUT", "'/data/run 1/result.dat'"),
     [](ParameterSet& p) { p.OUT = TextField("/data/run 1/result.dat", 256), p.givenOUT = true; }},
    {"NameNullValue", kHead + Entry("OUT", ",result.dat"), [](ParameterSet&) {}},
    {"NameEmptyQuotes", kHead + Entry("OUT", "''"),
     [](ParameterSet& p) { p.OUT = std::string(256, ' '), p.givenOUT = true; }},
    // A name fills at most the 256 characters of its field; the value may be longer.
    {"NameOf256", kHead + Entry("OUT", std::string(256, 'a')),
     [](ParameterSet& p) { p.OUT = std::string(256, 'a'), p.givenOUT = true; }},
    {"QuotedNameOf256", kHead + Entry("OUT", "'" + std::string(256, 'a') + "'"),
     [](ParameterSet& p) { p.OUT = std::string(256, 'a'), p.givenOUT = true; }},
    {"QuotedNameOf256WithTrailingBlanks",
     kHead + Entry("OUT", "'" + std::string(256, 'a') + "   '"),
     [](ParameterSet& p) { p.OUT = std::string(256, 'a'), p.givenOUT = true; }},
    {"LongValueWithShortFirstWord", kHead + Entry("OUT", "result.dat " + std::string(300, 'x')),
     [](ParameterSet& p) { p.OUT = TextField("result.dat", 256), p.givenOUT = true; }},
};

// Each case gets its own fixture, so each gets a fresh temporary directory as the working
// directory.
class ReadCaseTest : public ParameterFileTest, public testing::WithParamInterface<ReadCase> {};

// For named codes the expected value is set even when the text matches no name: a Law that matches
// none, or is empty, stores 0, and a ModOp stores 1. Matching is exact apart from trailing blanks.
TEST_P(ReadCaseTest, SetsExactlyWhatTheEntriesGive) {
  ParameterSet expected = Before();
  GetParam().expect(expected);
  EXPECT_EQ(Describe(ReadFile(GetParam().file)), Describe(expected));
}

// Cases are named from their name field, which holds only letters and digits.
INSTANTIATE_TEST_SUITE_P(ParameterFile, ReadCaseTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return info.param.name;
                         });

struct RefusedCase {
  const char* name;
  std::string entry;
  // Compared with the whole text of the RunFailed, which names the file, the key and the value as
  // it stood in the line.
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

// A real or integer must take up the whole value once trailing blanks are dropped, so "1.5x  " is
// refused and shown as "1.5x". A further attribute becomes part of the value up to its last quote.
// Values beyond double range, infinities and NaN count as no number, and 2147483648 is refused as
// an integer. A blank inside the quotes counts toward a name's 256 characters.
const RefusedCase kRefusedCases[] = {
    {"RealWithLetter", Entry("Mu1", "1.5x  "),
     "KORVELDANE.xml: value \"1.5x\" of Mu1 is not a number"},
    {"FurtherAttribute", "<Vv1 Value=\"0.1\" unit=\"1\"/>\n",
     "KORVELDANE.xml: value \"0.1\" unit=\"1\" of Vv1 is not a number"},
    {"RealEmpty", Entry("Sig3", ""), "KORVELDANE.xml: value \"\" of Sig3 is not a number"},
    {"RealBeyondDoubleRange", Entry("Vv2", "1e400"),
     "KORVELDANE.xml: value \"1e400\" of Vv2 is not a number"},
    {"RealInfinity", Entry("Mu2", "Infinity"),
     "KORVELDANE.xml: value \"Infinity\" of Mu2 is not a number"},
    {"RealNaN", Entry("Mu3", "NaN"), "KORVELDANE.xml: value \"NaN\" of Mu3 is not a number"},
    {"IntegerWithPoint", Entry("nFFT", "12.5"),
     "KORVELDANE.xml: value \"12.5\" of nFFT is not an integer"},
    {"IntegerBlank", Entry("Ns", "   "), "KORVELDANE.xml: value \"\" of Ns is not an integer"},
    {"IntegerBeyond32Bits", Entry("mFFT", "2147483648"),
     "KORVELDANE.xml: value \"2147483648\" of mFFT is not an integer"},
    {"NameEmpty", Entry("OUT", ""), "KORVELDANE.xml: value \"\" of OUT is not a file name"},
    {"NameUnclosedQuote", Entry("OUT", "'result.dat"),
     "KORVELDANE.xml: value \"'result.dat\" of OUT is not a file name"},
    // Control bytes of the file never reach the terminal as they are.
    {"ControlBytesShownEscaped", Entry("Mu1", "1\x1b[2J\r5"),
     R"(KORVELDANE.xml: value "1\x1b[2J\r5" of Mu1 is not a number)"},
    // A name longer than its field is refused, never cut to another name.
    {"NameNotCutTo256", Entry("OUT", std::string(300, 'a')),
     "KORVELDANE.xml: the file name of OUT is longer than 256 characters"},
    {"NameOf257", Entry("OUT", std::string(257, 'a')),
     "KORVELDANE.xml: the file name of OUT is longer than 256 characters"},
    {"QuotedLongName",
     Entry("OUT", "'" + std::string(200, 'a') + " " + std::string(100, 'b') + "'"),
     "KORVELDANE.xml: the file name of OUT is longer than 256 characters"},
    {"QuotedNameOf256WithLeadingBlank", Entry("OUT", "' " + std::string(256, 'a') + "'"),
     "KORVELDANE.xml: the file name of OUT is longer than 256 characters"},
};

class RefusedCaseTest : public ParameterFileTest,
                        public testing::WithParamInterface<RefusedCase> {};

// Any other exception type escapes the test and fails it; a ReadFile that returns adds a failure.
TEST_P(RefusedCaseTest, EndsTheRunNamingFileKeyAndValue) {
  try {
    ReadFile(kHead + GetParam().entry);
    ADD_FAILURE() << "the value was accepted";
  } catch (const RunFailed& failure) {
    EXPECT_EQ(failure.message, GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(ParameterFile, RefusedCaseTest, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                           return info.param.name;
                         });

// Entries take effect as they are read: the nFFT before the bad Mu1 stays set, Mu1 keeps -7, and
// the mFFT after it is never reached.
TEST_F(ParameterFileTest, RefusedValueKeepsEarlierEntriesAndStopsReading) {
  directory_.Write("KORVELDANE.xml",
                   kHead + Entry("nFFT", "12") + Entry("Mu1", "1.5x") + Entry("mFFT", "4"));
  ParameterSet params = Before();
  EXPECT_THROW(ReadParameters(kName, params), RunFailed);
  ParameterSet expected = Before();
  expected.nFFT = 12;
  expected.givenNFFT = true;
  EXPECT_EQ(Describe(params), Describe(expected));
}

// With no file in the directory, the reader creates an empty regular file and returns with every
// field as Before() left it, which leaves the missing-parameter report to its caller.
TEST_F(ParameterFileTest, MissingFileIsCreatedEmpty) {
  ParameterSet params = Before();
  ReadParameters(kName, params);
  EXPECT_EQ(Describe(params), Describe(Before()));
  const std::filesystem::path file = directory_.Path() / "KORVELDANE.xml";
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

// The two leading blanks in the name field still find KORVELDANE.xml.
TEST_F(ParameterFileTest, NameFieldIsTrimmedOnBothSides) {
  directory_.Write("KORVELDANE.xml", kHead + Entry("Ns", "3"));
  ParameterSet params = Before();
  ReadParameters(TextField("  KORVELDANE.xml", kParameterFileNameLength), params);
  EXPECT_EQ(params.Ns, 3);
}

// Owner read permission alone suffices, so the reader needs no write access to an existing file.
TEST_F(ParameterFileTest, ReadOnlyFileIsRead) {
  directory_.Write("KORVELDANE.xml", kHead + Entry("Ns", "3"));
  std::filesystem::permissions(directory_.Path() / "KORVELDANE.xml",
                               std::filesystem::perms::owner_read);
  ParameterSet params = Before();
  ReadParameters(kName, params);
  EXPECT_EQ(params.Ns, 3);
}

struct UnreadableCase {
  const char* name;
  void (*make)(const std::filesystem::path& file);
  // Marks a case that root's permission override would let through; the test skips it when run as
  // root.
  bool refused_to_root;  // only a permission stops the reading
  std::string message;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

// Each message is "cannot read parameter file", the trimmed name and the system's text for the
// error.
const UnreadableCase kUnreadableCases[] = {
    {"Directory",
     [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }, false,
     "cannot read parameter file KORVELDANE.xml: Is a directory"},
    // Opens for reading and writing, but reading at offset 0 fails.
    {"ReadError",
     [](const std::filesystem::path& file) {
       // The link is followed when the program opens it, so the program reads its own memory.
       std::filesystem::create_symlink("/proc/self/mem", file);
     },
     false, "cannot read parameter file KORVELDANE.xml: Input/output error"},
    // Neither open succeeds, for root too.
    {"LinkLoop",
     [](const std::filesystem::path& file) { std::filesystem::create_symlink(file, file); }, false,
     "cannot read parameter file KORVELDANE.xml: Too many levels of symbolic links"},
    {"NoPermission",
     [](const std::filesystem::path& file) {
       // The file holds a valid Ns entry, so only the removed permissions can keep it from being
       // read.
       std::ofstream(file) << kHead << Entry("Ns", "3");
       std::filesystem::permissions(file, std::filesystem::perms::none);
     },
     true, "cannot read parameter file KORVELDANE.xml: Permission denied"},
};

class UnreadableCaseTest : public ParameterFileTest,
                           public testing::WithParamInterface<UnreadableCase> {};

// Going on as if the file were empty would report missing parameters
// instead of the file's fault.
TEST_P(UnreadableCaseTest, EndsTheRunNamingFileAndReason) {
  if (GetParam().refused_to_root && geteuid() == 0) GTEST_SKIP() << "root may read any file";
  GetParam().make(directory_.Path() / "KORVELDANE.xml");
  ParameterSet params = Before();
  try {
    ReadParameters(kName, params);
    ADD_FAILURE() << "the file was read";
  } catch (const RunFailed& failure) {
    EXPECT_EQ(failure.message, GetParam().message);
  }
  // Each failure comes before any entry is applied, so params keep every sentinel.
  EXPECT_EQ(Describe(params), Describe(Before()));
}

INSTANTIATE_TEST_SUITE_P(ParameterFile, UnreadableCaseTest, testing::ValuesIn(kUnreadableCases),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                           return info.param.name;
                         });

// A front end may hand the parameters over through a FIFO. The reading must
// end when the writer closes it, even without a "</Root>" line.
TEST_F(ParameterFileTest, FifoIsReadUntilItsWriterClosesIt) {
  const std::filesystem::path fifo = directory_.Path() / "KORVELDANE.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer, so the writer runs on its own thread while
  // ReadParameters blocks on this one.
  std::thread writer([&fifo] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string contents = kHead + Entry("nFFT", "12") + Entry("Ns", "2");
    // One write sends the whole contents, and the close on the next line gives the reader its end
    // of file.
    EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
  });
  ParameterSet params = Before();
  ReadParameters(kName, params);
  // Joined only after the read returns, since the writer's open waits for the reader to open the
  // FIFO.
  writer.join();
  ParameterSet expected = Before();
  expected.nFFT = 12;
  expected.givenNFFT = true;
  expected.Ns = 2;
  expected.givenNs = true;
  EXPECT_EQ(Describe(params), Describe(expected));
}

}  // namespace
