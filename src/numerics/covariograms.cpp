#include "numerics/covariograms.h"

#include <cmath>

#include "numerics/gamma.h"

// Every closed form below is the covariogram of one sphere of radius R,
// (4 pi / 3) (R^3 - 0.75 R^2 r + r^3 / 16) for R >= r / 2, averaged over the
// radius law: it needs the partial moments of R^3, R^2 and 1 over R >= r / 2.
// Powers are repeated products, left to right: x^2 = x * x, x^3 = (x * x) * x.

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrtTwo = 1.4142135623730951;

double Square(double x) {
  return x * x;
}
double Cube(double x) {
  return x * x * x;
}

// erfc(t) through the regularised incomplete gamma functions of order 1/2.
double Erfc(double t) {
  if (t >= 0) return gammq(0.5, Square(t));
  return 1 + gammp(0.5, Square(t));
}

}  // namespace

double CovSphere(double r, double mu, double /*sig*/) {
  const double radius = mu;
  // r = 2R still lies on the overlapping side; a NaN fails the test and gives 0.
  if (2 * radius >= r) {
    return kFourPiOverThree * ((Square(r) / 16 - 0.75 * Square(radius)) * r + Cube(radius));
  }
  return 0;
}

double CovExponential(double r, double mu, double /*sig*/) {
  return kPi * Square(mu) * (8 * mu + 2 * r) * std::exp(-(0.5 * r) / mu);
}

double CovGamma(double r, double mu, double sig) {
  const double shape = sig;
  const double z = (0.5 * r) / mu;
  const double g3 = GammaInc(shape + 3, z);
  const double g2 = GammaInc(shape + 2, z);
  const double g0 = GammaInc(shape, z);
  return kFourPiOverThree * std::exp(-LogGamma(shape)) *
         (Cube(mu) * g3 - 0.75 * Square(mu) * r * g2 + (Cube(r) / 16) * g0);
}

double CovLogNormal(double r, double mu, double sig) {
  const double s = sig;
  const double e = (1 / s) / kSqrtTwo;
  const double d = std::log(0.5 * r) - mu;
  const double t1 = (d - 3 * Square(s)) * e;
  const double t2 = (d - 2 * Square(s)) * e;
  const double t3 = d * e;
  const double e1 = Erfc(t1);
  const double e2 = Erfc(t2);
  const double e3 = Erfc(t3);
  return kTwoPiOverThree * (std::exp(3 * mu + 4.5 * Square(s)) * e1 -
                            0.75 * r * std::exp(2 * mu + 2 * Square(s)) * e2 + (Cube(r) / 16) * e3);
}
