#include "numerics/gauss_int.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/lines.h"
#include "text/number_fields.h"
#include "text/text_field.h"

namespace {

// The 20-point Gauss-Legendre rule on [-1, 1]: its ten positive nodes in
// ascending order, and their weights.
constexpr std::array<double, 10> kNodes = {
    0.076526521133497333755, 0.22778585114164507808, 0.37370608871541956067, 0.51086700195082709800,
    0.63605368072651502545,  0.74633190646015079261, 0.83911697182221882339, 0.91223442825132590587,
    0.96397192727791379127,  0.99312859918509492479};
constexpr std::array<double, 10> kWeights = {0.15275338713072585070,  0.14917298647260374679,
                                             0.14209610931838205133,  0.13168863844917662690,
                                             0.11819453196151841731,  0.10193011981724043504,
                                             0.083276741576704748725, 0.062672048334109063570,
                                             0.040601429800386941331, 0.017614007139152118312};

constexpr double kFinestPrecision = 1e-13;
constexpr double kCoarsestPrecision = 0.01;
// An interval is accepted when its two halves agree with it to this share of eps.
constexpr double kAcceptanceShare = 0.01;
// Guards the relative tests against a zero (or not a number) magnitude.
constexpr double kMagnitudeFloor = 1e-35;
constexpr std::int32_t kMaxEvaluations = 1000;

// Intervals of one pass, all of the same width. The next pass may hold at most
// kListRoom - 2 entries, so that two more halves never reach kListRoom.
constexpr std::int32_t kListRoom = 512;
constexpr std::int32_t kMaxNextEntries = kListRoom - 2;
struct IntervalList {
  std::array<double, kListRoom> start;
  std::array<double, kListRoom> estimate;
  std::int32_t count;
};

// The warning is built in a blank-padded message text, a number at a time
// through a number text.
constexpr std::size_t kMessageLength = 512;
constexpr std::size_t kNumberLength = 20;

// Static storage: an integration allocates nothing.
IntervalList lists[2];
std::array<char, kMessageLength> message;
std::array<char, kNumberLength> numberText;

// x, or floor when x is smaller or not a number.
double AtLeast(double x, double floor) {
  return x > floor ? x : floor;
}

// Precision held between 1e-13 and 0.01; not a number counts as 1e-13.
double ClampedPrecision(double eps) {
  return std::min(AtLeast(eps, kFinestPrecision), kCoarsestPrecision);
}

// The 20-point rule for the integral of combine(cov, model, r) * r^2 over [lo, hi].
double Rule(Combiner combine, Covariogram cov, const BooleanModel& model, double lo, double hi) {
  const double mid = (hi + lo) * 0.5;
  const double half = (hi - lo) * 0.5;
  double sum = 0;
  for (std::size_t k = 0; k < kNodes.size(); ++k) {
    const double right = mid + half * kNodes[k];
    const double gRight = combine(cov, model, right) * right * right;
    const double left = mid - half * kNodes[k];
    const double gLeft = combine(cov, model, left) * left * left;
    sum = sum + (gRight + gLeft) * kWeights[k];
  }
  return half * sum;
}

void Append(IntervalList& list, double start, double estimate) {
  list.start[list.count] = start;
  list.estimate[list.count] = estimate;
  ++list.count;
}

std::string_view View(const std::array<char, kMessageLength>& text) {
  return {text.data(), text.size()};
}

// Appends `piece` after the trailing blanks of the message text are removed.
void AppendToMessage(std::string_view piece) {
  const std::size_t used = Trimmed(View(message)).size();
  const std::size_t room = message.size() - used;
  std::copy_n(piece.data(), std::min(piece.size(), room), message.begin() + used);
}

// Appends an integer field, without the trailing blanks of the number text.
void AppendIntegerToMessage(std::int32_t value, int width) {
  const std::string field = TextField(FormatInteger(value, width), numberText.size());
  std::copy(field.begin(), field.end(), numberText.begin());
  AppendToMessage(Trimmed({numberText.data(), numberText.size()}));
}

void WarnPrecisionNotReached(std::int32_t evaluations, std::int32_t intervals) {
  message.fill(' ');
  AppendToMessage("GaussInt20 : Precision not reached");
  AppendIntegerToMessage(evaluations, 4);
  AppendToMessage(", Nint=");
  AppendIntegerToMessage(intervals, 3);
  WriteFreeFormLine(View(message));
}

}  // namespace

// Breadth-first bisection: each pass halves every interval of the previous
// pass whose halves did not yet agree with it. Only accepted intervals enter
// the result; the rule on the whole of [a, b] serves only as the first reference.
double GaussInt20(Combiner combine, Covariogram cov, const BooleanModel& model, double a, double b,
                  double eps) {
  const double precision = ClampedPrecision(eps);
  const double tolerance = kAcceptanceShare * precision;

  IntervalList* current = &lists[0];
  IntervalList* next = &lists[1];
  current->count = 0;
  Append(*current, a, Rule(combine, cov, model, a, b));
  double width = b - a;
  double accepted = 0;
  std::int32_t evaluations = 1;

  for (;;) {
    const double halfWidth = width / 2;
    double unaccepted = 0;
    next->count = 0;
    for (std::int32_t i = 0; i < current->count; ++i) {
      const double s = current->start[i];
      const double whole = current->estimate[i];
      const double first = Rule(combine, cov, model, s, s + halfWidth);
      const double second = Rule(combine, cov, model, s + halfWidth, s + width);
      const double both = first + second;
      ++evaluations;
      // Written so that a value that is not a number is never accepted.
      if (AtLeast(std::abs(both) * tolerance, kMagnitudeFloor) >= std::abs(both - whole)) {
        accepted = accepted + both;
      } else {
        unaccepted = unaccepted + both;
        if (next->count >= kMaxNextEntries) {
          WarnPrecisionNotReached(evaluations, current->count);
          return accepted;
        }
        Append(*next, s, first);
        Append(*next, s + halfWidth, second);
      }
      if (evaluations > kMaxEvaluations) {
        WarnPrecisionNotReached(evaluations, current->count);
        return accepted;
      }
    }
    // The unaccepted estimates of the last pass are left out of the result.
    if (next->count == 0 ||
        std::abs(unaccepted) / AtLeast(std::abs(unaccepted + accepted), kMagnitudeFloor) <
            precision) {
      return accepted;
    }
    std::swap(current, next);
    width = halfWidth;
  }
}
