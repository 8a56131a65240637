#pragma once
// Log-gamma and incomplete gamma functions. Bad arguments and exhausted
// iteration limits write a warning line on the console and still return a value.

// ln Gamma(z) for z > 0 (six-term Lanczos series).
double LogGamma(double z);

// Regularised lower incomplete gamma P(a, x) by its series; gln = LogGamma(a).
double gser(double a, double x, double gln);

// Regularised upper incomplete gamma Q(a, x) by its continued fraction; gln = LogGamma(a).
double gcf(double a, double x, double gln);

// Upper incomplete gamma Gamma(a, x), not normalised; Gamma(a, 0) = Gamma(a).
double GammaInc(double a, double x);

// Q(a, x) = Gamma(a, x) / Gamma(a).
double gammq(double a, double x);

// P(a, x) = 1 - Q(a, x).
double gammp(double a, double x);
