#pragma once
// Mean covariograms of spheres for the four radius laws (all Covariogram).

#include "numerics/function_types.h"

// 4 pi / 3 and 2 pi / 3 as formed in double arithmetic from the double pi.
inline constexpr double kFourPiOverThree = 4.1887902047863905;
inline constexpr double kTwoPiOverThree = 2.0943951023931953;

// Constant radius mu.
double CovSphere(double r, double mu, double sig);
// Exponential radius law of mean mu.
double CovExponential(double r, double mu, double sig);
// Gamma radius law of scale mu and shape sig.
double CovGamma(double r, double mu, double sig);
// Log-normal radius law: ln R has mean mu and standard deviation sig.
double CovLogNormal(double r, double mu, double sig);
