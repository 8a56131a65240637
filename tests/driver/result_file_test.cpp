/*
 * Tests WriteResults, which turns a BooleanModel's covariance grid into the file named by OUT: a
 * 22-byte header, then one row of q and intensity for each grid point. Rows come in linear or
 * logarithmic form, relative or absolute. The fixture fills the elements the writer must not read
 * with NaN, so any stray read shows in the output. The tests compare bytes exactly, count rows
 * against N and trim the name. They check that an existing file is replaced whole with its mode
 * kept, and that each failure throws RunFailed with the file's old content and no leftover file in
 * the directory.
 */
#include "driver/result_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model/boolean_model.h"
#include "platform/dft.h"
#include "support/file_size_limit.h"
#include "support/temp_directory.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

namespace fs = std::filesystem;

// Six CR LF lines make 5 + 3 + 3 + 3 + 3 + 5 = 22 bytes, so data rows start at byte 22.
constexpr char kHeader[] = "NEW\r\n2\r\n0\r\n0\r\n0\r\n255\r\n";

// A fresh directory for each test, removed afterwards.
class ResultFileTest : public testing::Test {
 protected:
  // Two scales, so that the composite element 3 differs from the scales'
  // own; a grid of N = 10 gives three rows. Elements the writer must not
  // read hold NaN.
  BooleanModel Model(std::int32_t N, const fs::path& out) const {
    BooleanModel model;
    model.Ns = 2;
    model.N = N;
    model.M = 4;
    // The third element is the composite one; the absolute forms multiply by 0.25 × 0.75 = 0.1875.
    model.VolumeFraction.values = {0.9, 0.9, 0.25};
    model.ComplementFraction.values = {0.1, 0.1, 0.75};
    model.LengthScale.values = {2.0, 7.0};
    model.IntegralRange = 4.0;
    model.Variance = 0.5;
    model.OUT = TextField(out.string(), kNameLength);
    // CovGrid is indexed from 1 to size, and the writer may only read up to N + 2 elements.
    model.CovGrid.data.reset(AllocateTransformArray(static_cast<std::size_t>(N) + 2));
    model.CovGrid.size = N + 2;
    for (std::int64_t i = 1; i <= model.CovGrid.size; ++i) {
      model.CovGrid(i) = std::numeric_limits<double>::quiet_NaN();
    }
    // For N 10, half is 5 and k runs 1 to 3. It fills elements 1 to 3 with q and elements 6 to 8
    // with intensities, and elements 4, 5, 9 and 10 stay NaN.
    const std::int32_t half = N / 2;
    for (std::int32_t k = 1; k <= half - 2; ++k) {
      model.CovGrid(k) = 2.0 * k - 1.0;  // q = k - 0.5
      model.CovGrid(half + k) = k == 1 ? 3.0 : k == 2 ? 0.0 : -1.5;
    }
    return model;
  }

  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path());
    return files;
  }

  TempDirectory work_;
  const fs::path dir_ = work_.Path();
};

// One setting of the LogScale and AbsScale flags, with the exact rows expected after the header.
struct Form {
  std::int32_t logScale;
  std::int32_t absScale;
  const char* rows;
};

// q = 0.5, 1.5, 2.5; stored intensities 3, 0, -1.5; IntegralRange 4;
// P = 0.25 * 0.75 = 0.1875.
const Form kForms[] = {
    {0, 0,
     " 5.000000E-01  7.500000E-01\r\n"
     " 1.500000E+00  0.000000E+00\r\n"
     " 2.500000E+00 -3.750000E-01\r\n"},
    {0, 1,
     " 5.000000E-01  5.625000E-01\r\n"
     " 1.500000E+00  0.000000E+00\r\n"
     " 2.500000E+00 -2.812500E-01\r\n"},
    {1, 0,
     "-6.9315E-01 -2.8768E-01\r\n"
     " 4.0547E-01   -Infinity\r\n"
     " 9.1629E-01         NaN\r\n"},
    {1, 1,
     "-6.9315E-01 -5.7536E-01\r\n"
     " 4.0547E-01   -Infinity\r\n"
     " 9.1629E-01         NaN\r\n"},
    // Any non-zero flag counts as set.
    {-3, 2,
     "-6.9315E-01 -5.7536E-01\r\n"
     " 4.0547E-01   -Infinity\r\n"
     " 9.1629E-01         NaN\r\n"},
};

// The same path is reused, so each write must replace the previous form completely. Relative form:
// 3 / IntegralRange 4 = 0.75. Absolute form: 3 × 0.1875 = 0.5625. Log form: ln 0.5 = -0.69315.
// Zero gives -Infinity and a negative value gives NaN.
TEST_F(ResultFileTest, WritesEachFormByteForByte) {
  for (const Form& form : kForms) {
    const fs::path out = dir_ / "curve.dat";
    BooleanModel model = Model(10, out);
    model.LogScale = form.logScale;
    model.AbsScale = form.absScale;
    WriteResults(model);
    EXPECT_EQ(Contents(out), std::string(kHeader) + form.rows)
        << "LogScale " << form.logScale << " AbsScale " << form.absScale;
  }
}

// Integer division makes N 5 give half 2 and no row as well, and N 0 leaves a grid of two NaN
// elements. N 16 gives half 8, six rows of 29 bytes, 22 + 174 bytes in all.
TEST_F(ResultFileTest, SmallGridsGiveTheHeaderAndNMinusTwoRows) {
  // N 4 (and anything below) leaves no row; N 16 gives six.
  for (const std::int32_t N : {0, 2, 4, 5}) {
    const fs::path out = dir_ / "small.dat";
    WriteResults(Model(N, out));
    EXPECT_EQ(Contents(out), kHeader) << N;
  }
  const fs::path out = dir_ / "sixteen.dat";
  WriteResults(Model(16, out));
  const std::string text = Contents(out);
  EXPECT_EQ(text.size(), 22u + 6u * 29u);
  EXPECT_EQ(text.substr(22, 29), " 5.000000E-01  7.500000E-01\r\n");
}

TEST_F(ResultFileTest, NameLosesLeadingAndTrailingBlanks) {
  BooleanModel model = Model(10, "");
  // The file must appear under the trimmed name, and as the directory's only entry.
  model.OUT = TextField("   " + (dir_ / "blank.dat").string(), kNameLength);
  WriteResults(model);
  EXPECT_EQ(Contents(dir_ / "blank.dat").substr(0, 22), kHeader);
  EXPECT_EQ(Files().size(), 1u);
}

// The old file is about 43 kB against 109 bytes of new content. The check fails if the file is
// only overwritten in place instead of cut to the new length, if the 0640 mode is not carried
// over, or if any temporary file remains.
TEST_F(ResultFileTest, ReplacesALongerFileWholeAndKeepsItsPermissions) {
  const fs::path out = dir_ / "old.dat";
  std::string old;
  for (int i = 0; i < 1000; ++i) old += "an older and much longer result file line\r\n";
  Write(out, old);
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);

  WriteResults(Model(10, out));
  EXPECT_EQ(Contents(out), std::string(kHeader) + kForms[0].rows);
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Files(), std::vector<fs::path>{out});  // no temporary left behind
}

TEST_F(ResultFileTest, NewFileGetsTheUsualPermissions) {
  // With umask 022 a new file ends up 0644; the old mask is put back right after the write so
  // later tests are unaffected.
  const mode_t mask = umask(022);
  const fs::path out = dir_ / "new.dat";
  WriteResults(Model(10, out));
  umask(mask);
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(ResultFileTest, MissingDirectoryFailsNamingFileAndReason) {
  // The name is shown with its control bytes escaped.
  const struct {
    std::string directory;
    std::string shown;
  } cases[] = {{"missing", "missing"}, {"esc\x1b[2Jcr\r", "esc\\x1b[2Jcr\\r"}};
  for (const auto& c : cases) {
    try {
      WriteResults(Model(10, dir_ / c.directory / "a.dat"));
      ADD_FAILURE() << "no failure";
    } catch (const RunFailed& failure) {
      EXPECT_EQ(failure.message, "cannot write result file " + (dir_ / c.shown / "a.dat").string() +
                                     ": No such file or directory");
    }
  }
  // A failed write must leave nothing behind, neither the directory nor a temporary file.
  EXPECT_TRUE(Files().empty());
}

TEST_F(ResultFileTest, DirectoryInTheWayFailsAndStaysUntouched) {
  const fs::path out = dir_ / "taken";
  fs::create_directory(out);
  Write(out / "inside.txt", "kept");
  // The output path is an existing directory holding a file; the write must throw and leave both
  // as they were.
  EXPECT_THROW(WriteResults(Model(10, out)), RunFailed);
  EXPECT_EQ(Contents(out / "inside.txt"), "kept");
  EXPECT_EQ(Files(), std::vector<fs::path>{out});
}

TEST_F(ResultFileTest, FailureWhileWritingLeavesThePreviousFileWhole) {
  // About 14 kB fail when the file is closed, about 3 MB already while the
  // lines go out.
  for (const std::int32_t N : {1000, 200000}) {
    const fs::path out = dir_ / "kept.dat";
    Write(out, "the previous result\r\n");
    {
      // The 4096-byte limit holds only inside this block, so the old file is read back without it.
      // N 1000 gives 22 + 498 × 29 = 14464 bytes, and N 200000 about 2.9 MB.
      FileSizeLimit limit(4096);
      try {
        WriteResults(Model(N, out));
        ADD_FAILURE() << "no failure for N " << N;
      } catch (const RunFailed& failure) {
        EXPECT_EQ(failure.message, "cannot write result file " + out.string() + ": File too large");
      }
    }
    EXPECT_EQ(Contents(out), "the previous result\r\n") << N;
    EXPECT_EQ(Files(), std::vector<fs::path>{out}) << N;
  }
}

}  // namespace
