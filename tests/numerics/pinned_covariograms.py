#!/usr/bin/env python3
"""Bit-exact values of the four grain covariograms, for the table in covariograms_test.cpp.

Every formula is written out below with its grouping made explicit by
parentheses and evaluated one IEEE double operation at a time: Python's float
is an IEEE double, each operation rounds once, nothing is contracted into a
fused multiply-add, and math.exp and math.log call the same C library as the
program.

The program runs with flush-to-zero and denormals-are-zero. Every value here is
an F, which refuses a subnormal result, so the inputs below are ones where the
plain IEEE values are also the values of that mode. The inputs are also chosen
so that every cube (R^3, Mu^3, r^3) is exact, so how a cube is formed does not
matter; squares are one rounded product.

Run: python3 tests/numerics/pinned_covariograms.py  (prints the table's rows)
"""

import math
import sys
from fractions import Fraction


class F(float):
    """An IEEE double whose arithmetic refuses subnormal results."""

    @staticmethod
    def _check(value):
        if value != 0 and abs(value) < sys.float_info.min and not math.isnan(value):
            raise ArithmeticError(f"subnormal intermediate {value!r}")
        return F(value)

    def __add__(a, b): return F._check(float(a) + float(b))
    def __radd__(a, b): return F._check(float(b) + float(a))
    def __sub__(a, b): return F._check(float(a) - float(b))
    def __rsub__(a, b): return F._check(float(b) - float(a))
    def __mul__(a, b): return F._check(float(a) * float(b))
    def __rmul__(a, b): return F._check(float(b) * float(a))
    def __truediv__(a, b): return F._check(float(a) / float(b))
    def __rtruediv__(a, b): return F._check(float(b) / float(a))
    def __neg__(a): return F(-float(a))
    def __abs__(a): return F(abs(float(a)))


def exp(v):
    return F._check(math.exp(v))


def log(v):
    return F._check(math.log(v))


def cube(v):
    """v^3, which the inputs keep exact."""
    exact = Fraction(v) ** 3
    value = F(float(exact))
    if Fraction(value) != exact:
        raise ArithmeticError(f"{v!r} has no exact cube")
    return value


# The doubles nearest to pi, sqrt(2), sqrt(2 pi); 4 pi / 3 and 2 pi / 3 formed from that pi.
PI = 3.141592653589793
SQRT2 = 1.4142135623730951
SQRT_2PI = 2.5066282746310005
FOUR_PI_OVER_3 = 4.1887902047863905
TWO_PI_OVER_3 = 2.0943951023931953
assert FOUR_PI_OVER_3 == PI * 4 / 3 and TWO_PI_OVER_3 == PI * 2 / 3

# ---- Incomplete gamma functions ----------------------------------------------

LANCZOS_0 = 1.000000000190015
LANCZOS = (76.18009172947146, -86.50532032941678, 24.01409824083091,
           -1.231739572450155, 0.001208650973866179, -5.395239384953e-06)
ITMAX = 200
EPS = 1e-12
FPMIN = 1e-30


def log_gamma(z):
    z = F(z)
    ser = F(LANCZOS_0)
    for j, c in enumerate(LANCZOS, start=1):
        ser = ser + c / (z + j)
    return (((z + 0.5) * log(z + 5.5)) - (z + 5.5)) + log((SQRT_2PI * ser) / z)


def gser(a, x, gln):
    """P(a, x) by its series."""
    if x <= 0:
        return F(0.0)
    ap = F(a)
    term = 1 / F(a)
    total = 1 / F(a)
    for _ in range(ITMAX):
        ap = ap + 1
        term = (term * x) / ap
        total = total + term
        if abs(term) < abs(total) * EPS:
            break
    else:
        raise ArithmeticError("gser did not converge")
    return total * exp(((a * log(x)) - x) - gln)


def gcf(a, x, gln):
    """Q(a, x) by its continued fraction (modified Lentz)."""
    b = (x + 1) - a
    c = 1 / F(FPMIN)
    d = 1 / b
    h = d
    for i in range(1, ITMAX + 1):
        an = F(-i) * (i - a)
        b = b + 2
        d = (an * d) + b
        if abs(d) < FPMIN:
            d = F(FPMIN)
        c = b + (an / c)
        if abs(c) < FPMIN:
            c = F(FPMIN)
        d = 1 / d
        delta = d * c
        h = h * delta
        if abs(delta - 1) < EPS:
            break
    else:
        raise ArithmeticError("gcf did not converge")
    return h * exp(((a * log(x)) - x) - gln)


def gamma_inc(a, x):
    """Upper incomplete gamma Gamma(a, x), not normalised."""
    gln = log_gamma(a)
    if x < a + 1:
        return (1 - gser(a, x, gln)) * exp(gln)
    return gcf(a, x, gln) * exp(gln)


def gammq(a, x):
    gln = log_gamma(a)
    if x < 1.5:
        return 1 - gser(a, x, gln)
    return gcf(a, x, gln)


def gammp(a, x):
    gln = log_gamma(a)
    if x < 1.5:
        return gser(a, x, gln)
    return 1 - gcf(a, x, gln)


def erfc(t):
    if t >= 0:
        return gammq(F(0.5), t * t)
    return 1 + gammp(F(0.5), t * t)


# ---- Covariograms -------------------------------------------------------------


def cov_sphere(r, mu, sig):
    r, R = F(r), F(mu)
    if 2 * R >= r:
        return FOUR_PI_OVER_3 * (((((r * r) / 16) - (0.75 * (R * R))) * r) + cube(R))
    return F(0.0)


def cov_exponential(r, mu, sig):
    r, mu = F(r), F(mu)
    return ((PI * (mu * mu)) * ((8 * mu) + (2 * r))) * exp((-(0.5 * r)) / mu)


def cov_gamma(r, mu, sig):
    r, mu, a = F(r), F(mu), F(sig)
    z = (0.5 * r) / mu
    g3 = gamma_inc(a + 3, z)
    g2 = gamma_inc(a + 2, z)
    g0 = gamma_inc(a, z)
    return ((FOUR_PI_OVER_3 * exp(-log_gamma(a)))
            * (((cube(mu) * g3) - (((0.75 * (mu * mu)) * r) * g2)) + ((cube(r) / 16) * g0)))


def cov_log_normal(r, mu, sig):
    r, mu, s = F(r), F(mu), F(sig)
    e = (1 / s) / SQRT2
    d = log(0.5 * r) - mu
    t1 = (d - (3 * (s * s))) * e
    t2 = (d - (2 * (s * s))) * e
    t3 = d * e
    e1 = erfc(t1)
    e2 = erfc(t2)
    e3 = erfc(t3)
    return TWO_PI_OVER_3 * ((((exp((3 * mu) + (4.5 * (s * s))) * e1)
                              - (((0.75 * r) * exp((2 * mu) + (2 * (s * s)))) * e2))
                             + ((cube(r) / 16) * e3)))


COVARIOGRAMS = {
    "CovSphere": cov_sphere,
    "CovExponential": cov_exponential,
    "CovGamma": cov_gamma,
    "CovLogNormal": cov_log_normal,
}

# (covariogram, r, Mu, Sig). The gamma rows take the series and the continued
# fraction; the log-normal rows take erfc of both signs on both sides of t^2 = 1.5.
CASES = [
    ("CovSphere", 0.3, 1.25, 0.0),
    ("CovSphere", 1.7, 1.25, 0.0),
    ("CovSphere", 2.45, 1.25, 0.0),
    ("CovExponential", 0.3, 0.7, 0.0),
    ("CovExponential", 2.9, 0.7, 0.0),
    ("CovExponential", 11.0, 0.7, 0.0),
    ("CovGamma", 0.25, 0.75, 2.3),
    ("CovGamma", 4.0, 0.75, 2.3),
    ("CovGamma", 9.0, 0.75, 2.3),
    ("CovLogNormal", 0.25, 0.2, 0.3),
    ("CovLogNormal", 1.5, 0.2, 0.3),
    ("CovLogNormal", 2.75, 0.2, 0.3),
    ("CovLogNormal", 4.75, 0.2, 0.3),
    ("CovLogNormal", 8.5, 0.2, 0.3),
]


def hex_literal(value):
    """A C++ hexadecimal floating-point literal of the double."""
    text = float(value).hex()
    mantissa, exponent = text.split("p")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def main():
    for name, r, mu, sig in CASES:
        value = COVARIOGRAMS[name](r, mu, sig)
        print(f'    {{"{name}", {name}, {r!r}, {mu!r}, {sig!r}, {hex_literal(value)}}},')


if __name__ == "__main__":
    main()
