// Runs the program itself on small parameter files and checks the result
// file against its fixed layout and against the physics of the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/program_runner.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "NEW\r\n2\r\n0\r\n0\r\n0\r\n255\r\n";

struct Parameters {
  int nFFT = 12;
  int mFFT = 6;
  const char* law = "Constant";
  double Vv1 = 0.0;
  double Mu1 = 1.0;
  double Sig1 = 0.0;
  bool log = false;
  bool abs = false;
  const char* out = "result.dat";
};

// One data line split into its two fields.
struct Row {
  std::string q;
  std::string intensity;
};

// A field as a number; also reads the exponent form without the letter E.
double Number(const std::string& field) {
  const std::string text = field.substr(field.find_first_not_of(' '));
  const std::size_t sign = text.find_last_of("+-");
  if (sign != std::string::npos && sign > 0 && text.find('E') == std::string::npos) {
    return std::strtod((text.substr(0, sign) + "E" + text.substr(sign)).c_str(), nullptr);
  }
  return std::strtod(text.c_str(), nullptr);
}

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Blanks, then "-Infinity", "NaN", or an optional minus sign, a digit, the
// point, `decimals` digits and an exponent "E+dd" or "+ddd".
bool IsScientificField(const std::string& field, int decimals) {
  const std::string text = field.substr(std::min(field.find_first_not_of(' '), field.size()));
  if (text == "-Infinity" || text == "NaN") return true;
  const std::size_t m = text[0] == '-' ? 1 : 0;
  const auto d = static_cast<std::size_t>(decimals);
  if (!IsDigits(text, m, 1) || text[m + 1] != '.' || !IsDigits(text, m + 2, d)) return false;
  const std::string exponent = text.substr(m + 2 + d);
  if (exponent.size() != 4) return false;
  const bool letter = exponent[0] == 'E' && (exponent[1] == '+' || exponent[1] == '-');
  const bool three = exponent[0] == '+' || exponent[0] == '-';
  return letter ? IsDigits(exponent, 2, 2) : three && IsDigits(exponent, 1, 3);
}

double SphereFormFactor(double x) {
  const double amplitude = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return amplitude * amplitude;
}

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    binary_ = ProgramBinary();
    if (binary_.empty()) GTEST_SKIP() << "KORVELDANE_BIN is not set";
  }

  // Runs the program in the test's directory; returns its exit status.
  int Run(const Parameters& p) { return RunWithOutput(p).status; }

  // Writes the parameter file and runs the program in the test's directory.
  Outcome RunWithOutput(const Parameters& p) {
    std::ofstream file(work_.Path() / "KORVELDANE.xml", std::ios::binary);
    file << "<?xml version=\"1.0\"?>\r\n<Root>\r\n";
    const auto entry = [&file](const char* key, const auto& value) {
      file << "  <" << key << " Value=\"" << value << "\"/>\r\n";
    };
    entry("nFFT", p.nFFT);
    entry("mFFT", p.mFFT);
    entry("Ns", 1);
    entry("Vv1", p.Vv1);
    entry("Mu1", p.Mu1);
    entry("Sig1", p.Sig1);
    entry("Law", p.law);
    entry("ModOp", "Single");
    entry("OUT", p.out);
    entry("LogScale", p.log ? "true" : "false");
    entry("AbsScale", p.abs ? "true" : "false");
    file << "</Root>\r\n";
    file.close();
    return RunProgramIn(binary_, work_);
  }

  std::string Contents(const fs::path& name) const { return work_.Read(name.string()); }

  // The data lines of the result file after its header, each checked to end
  // with CR LF and to hold two fields of `width` separated by one blank.
  std::vector<Row> Rows(const Parameters& p) const {
    const std::string text = Contents(p.out);
    EXPECT_EQ(text.substr(0, 22), kHeader);
    const int width = p.log ? 11 : 13;
    const std::size_t length = 2 * width + 1;
    std::vector<Row> rows;
    for (std::size_t at = 22; at < text.size(); at += length + 2) {
      const std::string line = text.substr(at, length + 2);
      if (line.size() != length + 2 || line.substr(length) != "\r\n" || line[width] != ' ') {
        ADD_FAILURE() << "malformed line at byte " << at << ": " << line;
        break;
      }
      rows.push_back({line.substr(0, width), line.substr(width + 1, width)});
    }
    return rows;
  }

  std::string binary_;
  TempDirectory work_;
};

// ---- Layout ------------------------------------------------------------------

struct Form {
  bool log;
  bool abs;
};

void PrintTo(const Form& form, std::ostream* os) {
  *os << (form.log ? "logarithmic " : "") << (form.abs ? "absolute" : "relative");
}

class ResultLayoutTest : public ProgramRun, public testing::WithParamInterface<Form> {};

TEST_P(ResultLayoutTest, HeaderFieldsAndLineEnds) {
  Parameters p;  // one sphere of radius 1, N 4096, M 64
  p.log = GetParam().log;
  p.abs = GetParam().abs;
  ASSERT_EQ(Run(p), 0);
  const std::vector<Row> rows = Rows(p);
  ASSERT_EQ(rows.size(), 4096u / 2 - 2);
  const int decimals = p.log ? 4 : 6;
  for (std::size_t k = 1; k <= rows.size(); ++k) {
    const Row& row = rows[k - 1];
    ASSERT_TRUE(IsScientificField(row.q, decimals)) << k << " [" << row.q << "]";
    ASSERT_TRUE(IsScientificField(row.intensity, decimals)) << k << " [" << row.intensity << "]";
    // q_k = pi k / (M L), to the field's precision.
    const double q = std::numbers::pi * static_cast<double>(k) / 64.0;
    if (p.log) {
      ASSERT_NEAR(Number(row.q), std::log(q), 5e-5 * std::max(1.0, std::fabs(std::log(q)))) << k;
    } else {
      ASSERT_NEAR(Number(row.q), q, 5e-7 * q) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ResultLayoutTest,
                         testing::Values(Form{false, false}, Form{false, true}, Form{true, false},
                                         Form{true, true}));

TEST_F(ProgramRun, LogarithmicFormsAreTheLogarithmsOfTheLinearForms) {
  // One sphere: the curve dips below zero next to the form factor's first
  // zero (NaN in the logarithm), and the absolute form multiplies by
  // p (1 - p) = 0 (minus infinity).
  for (const bool abs : {false, true}) {
    Parameters p;
    p.abs = abs;
    ASSERT_EQ(Run(p), 0);
    const std::vector<Row> linear = Rows(p);
    p.log = true;
    ASSERT_EQ(Run(p), 0);
    const std::vector<Row> logarithmic = Rows(p);
    ASSERT_EQ(linear.size(), logarithmic.size());
    int nans = 0;
    int infinities = 0;
    for (std::size_t k = 0; k < linear.size(); ++k) {
      const double value = Number(linear[k].intensity);
      const std::string& field = logarithmic[k].intensity;
      if (value < 0.0) {
        EXPECT_EQ(field, "        NaN") << k;
        ++nans;
      } else if (value == 0.0) {
        EXPECT_EQ(field, "  -Infinity") << k;
        ++infinities;
      } else {
        // Both fields are rounded: 7 and 5 significant digits.
        EXPECT_NEAR(Number(field), std::log(value), 1e-6 + 5e-5 * std::fabs(std::log(value))) << k;
      }
      const double q = Number(linear[k].q);
      EXPECT_NEAR(Number(logarithmic[k].q), std::log(q), 1e-6 + 5e-5 * std::fabs(std::log(q)));
    }
    if (abs) {
      EXPECT_EQ(infinities, static_cast<int>(linear.size()));
    } else {
      EXPECT_GT(nans, 0);
    }
  }
}

// ---- Physics -----------------------------------------------------------------
//
// The discretisation error was measured against the closed forms; it is
// largest at the smallest q and falls as 1/(2^mFFT - 1) (the sample step)
// plus (pi / M)^2 (the centred difference in q). For one sphere at N 2^20,
// M 256: 1.8e-4 over the whole curve.

TEST_F(ProgramRun, OneSphereFollowsItsFormFactor) {
  Parameters p;
  p.nFFT = 20;
  p.mFFT = 12;
  p.Mu1 = 2.5;
  ASSERT_EQ(Run(p), 0);
  const std::vector<Row> rows = Rows(p);
  ASSERT_EQ(rows.size(), (1u << 19) - 2);
  double worst = 0.0;
  for (const Row& row : rows) {
    const double x = Number(row.q) * p.Mu1;
    if (x > 20.0) break;
    worst = std::max(worst, std::fabs(Number(row.intensity) - SphereFormFactor(x)));
  }
  EXPECT_LT(worst, 3e-4);
}

struct Law {
  const char* name;
  double Mu1;
  double Sig1;
};

void PrintTo(const Law& law, std::ostream* os) {
  *os << law.name;
}

class SmallVolumeFractionTest : public ProgramRun, public testing::WithParamInterface<Law> {};

TEST_P(SmallVolumeFractionTest, RelativeIntensityTendsToOneAtTheSmallestQ) {
  // Measured at N 2^20, M 256: 2.1e-4 (constant), 5.5e-4 (exponential),
  // 4.9e-4 (gamma, shape 2), 3.6e-4 (log-normal, sigma 0.3) below 1.
  Parameters p;
  p.nFFT = 20;
  p.mFFT = 12;
  p.law = GetParam().name;
  p.Vv1 = 0.01;
  p.Mu1 = GetParam().Mu1;
  p.Sig1 = GetParam().Sig1;
  ASSERT_EQ(Run(p), 0);
  const std::vector<Row> rows = Rows(p);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(Number(rows[0].intensity), 1.0, 1e-3);
  EXPECT_LT(Number(rows[1].intensity), Number(rows[0].intensity));
}

INSTANTIATE_TEST_SUITE_P(Laws, SmallVolumeFractionTest,
                         testing::Values(Law{"Constant", 1.0, 0.0}, Law{"Exponential", 1.0, 0.0},
                                         Law{"Gamma", 0.5, 2.0}, Law{"Log-Normal", 0.0, 0.3}),
                         [](const testing::TestParamInfo<Law>& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

// 4 pi times the integral of r^2 C(r) for spheres of radius 1 at volume
// fraction p, C(r) = (1 - p)^2 (exp(lambda K(r)) - 1), by Simpson's rule.
double CovarianceIntegral(double p) {
  const double volume = 4.0 / 3.0 * std::numbers::pi;
  const double lambda = -std::log(1.0 - p) / volume;
  const auto integrand = [&](double r) {
    const double K = volume * (1.0 - 0.75 * r + r * r * r / 16.0);
    return r * r * (1.0 - p) * (1.0 - p) * std::expm1(lambda * K);
  };
  const int n = 20000;
  const double h = 2.0 / n;
  double sum = integrand(0.0) + integrand(2.0);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * h);
  return 4.0 * std::numbers::pi * sum * h / 3.0;
}

TEST_F(ProgramRun, AbsoluteIntensityAtTheSmallestQIsTheCovarianceIntegral) {
  // Measured at N 2^18, M 256: 5.4e-4 below the integral.
  Parameters p;
  p.nFFT = 18;
  p.mFFT = 10;
  p.Vv1 = 0.5;
  p.abs = true;
  ASSERT_EQ(Run(p), 0);
  const std::vector<Row> rows = Rows(p);
  ASSERT_FALSE(rows.empty());
  const double expected = CovarianceIntegral(0.5);
  EXPECT_NEAR(Number(rows[0].intensity), expected, 1e-3 * expected);
}

// ---- The result file as a whole ------------------------------------------------

TEST_F(ProgramRun, RerunReplacesALongerResultFileWhole) {
  Parameters p;
  ASSERT_EQ(Run(p), 0);
  p.nFFT = 6;
  p.mFFT = 2;
  ASSERT_EQ(Run(p), 0);
  const std::string text = Contents(p.out);
  EXPECT_EQ(text.size(), 22u + 30u * 29u);
  EXPECT_EQ(Rows(p).size(), 30u);
}

TEST_F(ProgramRun, UnwritableResultFileEndsTheRunWithOneLine) {
  Parameters p;
  p.out = "missing/result.dat";
  const Outcome outcome = RunWithOutput(p);
  EXPECT_EQ(outcome.status, 2);
  // The q range came before; the failure itself goes to standard error only.
  EXPECT_EQ(outcome.out.rfind("SPECIAL MESSAGE qmin = ", 0), 0u) << outcome.out;
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 2) << outcome.out;
  EXPECT_EQ(outcome.err,
            "cannot write result file missing/result.dat: No such file or directory\n");
  EXPECT_FALSE(fs::exists(work_.Path() / "missing"));
}

}  // namespace
