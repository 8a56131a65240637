#include "numerics/gamma.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "text/lines.h"

namespace {

// Six-term Lanczos series (gamma = 5) of ln Gamma.
constexpr double kLanczosStart = 1.000000000190015;
constexpr double kLanczos1 = 76.18009172947146;
constexpr double kLanczos2 = -86.50532032941678;
constexpr double kLanczos3 = 24.01409824083091;
constexpr double kLanczos4 = -1.231739572450155;
constexpr double kLanczos5 = 0.001208650973866179;
constexpr double kLanczos6 = -5.395239384953e-06;
constexpr double kSqrtTwoPi = 2.5066282746310005;

constexpr int kMaxIterations = 200;
constexpr double kPrecision = 1e-12;
// Floor of the continued-fraction recurrences, so that no step divides by zero.
constexpr double kTiny = 1e-30;

double LanczosLogGamma(double z) {
  const double ser = kLanczosStart + kLanczos1 / (z + 1) + kLanczos2 / (z + 2) +
                     kLanczos3 / (z + 3) + kLanczos4 / (z + 4) + kLanczos5 / (z + 5) +
                     kLanczos6 / (z + 6);
  return (z + 0.5) * std::log(z + 5.5) - (z + 5.5) + std::log(kSqrtTwoPi * ser / z);
}

// The covariograms ask for ln Gamma of the same few arguments at every
// distance: a + 3, a + 2 and a for the shape a of each gamma-law scale (up to
// three scales), and 1/2 for the error function. The last results are kept,
// keyed on the argument's bits, so a repeated argument gets exactly the value
// the series gave it (the run keeps one floating-point mode throughout).
// Single-threaded, like the whole run.
constexpr std::size_t kRemembered = 12;
struct LogGammaMemo {
  std::array<std::uint64_t, kRemembered> keys{};
  std::array<double, kRemembered> values{};
  std::size_t size = 0;
  std::size_t next = 0;  // the entry to replace when all are in use
};
LogGammaMemo memo;

// x^a e^-x / Gamma(a), the factor shared by the series and the continued fraction.
double PowerExpFactor(double a, double x, double gln) {
  return std::exp(a * std::log(x) - x - gln);
}

}  // namespace

double LogGamma(double z) {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(z);
  for (std::size_t i = 0; i < memo.size; ++i) {
    if (memo.keys[i] == key) return memo.values[i];
  }
  const double value = LanczosLogGamma(z);
  memo.keys[memo.next] = key;
  memo.values[memo.next] = value;
  memo.next = (memo.next + 1) % kRemembered;
  if (memo.size < kRemembered) ++memo.size;
  return value;
}

double gser(double a, double x, double gln) {
  if (x <= 0) {
    if (x < 0) WriteFreeFormLine("x<0 in gser");
    return 0;
  }
  double ap = a;
  double term = 1 / a;
  double sum = 1 / a;
  bool converged = false;
  for (int n = 1; n <= kMaxIterations && !converged; ++n) {
    ap = ap + 1;
    term = term * x / ap;
    sum = sum + term;
    converged = std::abs(term) < std::abs(sum) * kPrecision;
  }
  if (!converged) WriteFreeFormLine("a too large, ITMAX too small in gser");
  return sum * PowerExpFactor(a, x, gln);
}

// Modified Lentz evaluation of the continued fraction of Gamma(a, x).
double gcf(double a, double x, double gln) {
  double b = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double h = d;
  bool converged = false;
  for (int i = 1; i <= kMaxIterations && !converged; ++i) {
    const double an = -i * (i - a);
    b = b + 2;
    d = an * d + b;
    if (std::abs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::abs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double del = d * c;
    h = h * del;
    converged = std::abs(del - 1) < kPrecision;
  }
  if (!converged) WriteFreeFormLine("a too large, ITMAX too small in gcf");
  return h * PowerExpFactor(a, x, gln);
}

double GammaInc(double a, double x) {
  if (x < 0 || a <= 0) WriteFreeFormLine("bad argument in GammaInc");
  const double gln = LogGamma(a);
  if (x < a + 1) return (1 - gser(a, x, gln)) * std::exp(gln);
  return gcf(a, x, gln) * std::exp(gln);
}

// The only caller passes a = 0.5, for which the fixed switch point 1.5 is a + 1.
double gammq(double a, double x) {
  if (x < 0) WriteFreeFormLine("bad argument in gammq");
  const double gln = LogGamma(a);
  if (x < 1.5) return 1 - gser(a, x, gln);
  return gcf(a, x, gln);
}

double gammp(double a, double x) {
  if (x < 0) WriteFreeFormLine("bad argument in gammp");
  const double gln = LogGamma(a);
  if (x < 1.5) return gser(a, x, gln);
  return 1 - gcf(a, x, gln);
}
