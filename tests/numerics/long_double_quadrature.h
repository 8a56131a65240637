#pragma once
// Reference quadrature for the numerics tests, independent of the code under
// test: the n-point Gauss-Legendre rule computed here by Newton's iteration on
// the Legendre polynomial in long double, and a composite rule built on it.

#include <cmath>
#include <cstddef>
#include <vector>

inline constexpr long double kPiLong = 3.141592653589793238462643383279502884L;

struct LegendreRule {
  std::vector<long double> nodes;  // ascending, on [-1, 1]
  std::vector<long double> weights;
};

// P_n(x) and its derivative.
inline void LegendreValue(int n, long double x, long double& p, long double& dp) {
  long double previous = 1.0L;
  p = x;
  for (int k = 2; k <= n; ++k) {
    const long double next = ((2 * k - 1) * x * p - (k - 1) * previous) / k;
    previous = p;
    p = next;
  }
  dp = n * (x * p - previous) / (x * x - 1.0L);
}

inline LegendreRule ComputeLegendreRule(int n) {
  LegendreRule rule;
  for (int i = n; i >= 1; --i) {
    long double x = std::cos(kPiLong * (i - 0.25L) / (n + 0.5L));
    long double p = 0;
    long double dp = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      LegendreValue(n, x, p, dp);
      const long double step = p / dp;
      x -= step;
      if (std::fabs(step) <= 1e-21L) break;
    }
    LegendreValue(n, x, p, dp);
    rule.nodes.push_back(x);
    rule.weights.push_back(2.0L / ((1.0L - x * x) * dp * dp));
  }
  return rule;
}

inline const LegendreRule& ReferenceRule() {
  static const LegendreRule rule = ComputeLegendreRule(20);
  return rule;
}

// The integral of f over [lo, hi] by the 20-point rule on `panels` equal panels.
template <typename F>
long double CompositeIntegral(F f, long double lo, long double hi, int panels) {
  const LegendreRule& rule = ReferenceRule();
  const long double width = (hi - lo) / panels;
  long double sum = 0;
  for (int panel = 0; panel < panels; ++panel) {
    const long double mid = lo + (panel + 0.5L) * width;
    for (std::size_t k = 0; k < rule.nodes.size(); ++k) {
      sum += rule.weights[k] * f(mid + 0.5L * width * rule.nodes[k]);
    }
  }
  return 0.5L * width * sum;
}
