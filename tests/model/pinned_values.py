#!/usr/bin/env python3
"""Bit-exact values of the combiners and of the intensity step, for pinned_values_test.cpp.

As in ../numerics/pinned_covariograms.py, whose covariogram this script uses,
every formula is written out with its grouping made explicit by parentheses
and evaluated one IEEE double operation at a time, and every value is an F,
which refuses a subnormal result: the inputs keep flush-to-zero and
denormals-are-zero out of play.

The model's per-scale values (fractions, mean grain volume, grain density)
are derived here from the parameters, not taken from the program.

Run: python3 tests/model/pinned_values.py  (prints the rows of both tables)
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "numerics"))

from pinned_covariograms import F, cov_exponential, exp, hex_literal, log  # noqa: E402

EIGHT_PI = 25.132741228718345  # 8 times the double pi
TWO_PI = 6.283185307179586  # the double nearest 2 pi
SERIES_LIMIT = 1e-5
ONE_SIXTH = 0.16666666666666666

# ---- Combiners ------------------------------------------------------------------

# Three scales under the exponential radius law (Sig is not used by the law).
VV = (0.4, 0.25, 0.15)
MU = (0.4, 0.9, 1.6)
# Every scale takes exp(x) - 1 at 1.1; at 12 scale 1 takes the series and
# scales 2 and 3 the exponential; at 50 every scale takes the series.
DISTANCES = (1.1, 12.0, 50.0)


class Scale:
    def __init__(self, vv, mu):
        self.vv = F(vv)
        self.mu = F(mu)
        self.vv_sq = self.vv * self.vv
        self.vc = 1 - self.vv
        self.vc_sq = self.vc * self.vc
        self.mean_grain_volume = ((EIGHT_PI * self.mu) * self.mu) * self.mu
        self.density = (-log(self.vc)) / self.mean_grain_volume


SCALES = [Scale(vv, mu) for vv, mu in zip(VV, MU)]


def f(i, r):
    """Centred covariance of scale i alone at r."""
    s = SCALES[i - 1]
    x = s.density * cov_exponential(r, s.mu, 0.0)
    if x < SERIES_LIMIT:
        return (((((ONE_SIXTH * x) + 0.5) * x) * x) + x) * s.vc_sq
    return (exp(x) - 1) * s.vc_sq


def vv(i):
    return SCALES[i - 1].vv


def vv_sq(i):
    return SCALES[i - 1].vv_sq


def vc(i):
    return SCALES[i - 1].vc


def vc_sq(i):
    return SCALES[i - 1].vc_sq


def single(r):
    return f(1, r)


def union2(r):
    f1, f2 = f(1, r), f(2, r)
    return ((vc_sq(2) + f2) * f1) + (f2 * vc_sq(1))


def intersection2(r):
    f1, f2 = f(1, r), f(2, r)
    return ((vv_sq(2) + f2) * f1) + (f2 * vv_sq(1))


def union3(r):
    f1, f2, f3 = f(1, r), f(2, r), f(3, r)
    T = vc_sq(3) + f3
    return (((T * vc_sq(2)) + (f2 * T)) * f1) + (((f2 * T) + (f3 * vc_sq(2))) * vc_sq(1))


def intersection3(r):
    f1, f2, f3 = f(1, r), f(2, r), f(3, r)
    T = vv_sq(3) + f3
    return (((T * vv_sq(2)) + (f2 * T)) * f1) + (((f2 * T) + (f3 * vv_sq(2))) * vv_sq(1))


def set_a(f1, f2):
    """A = S1 n S2: its centred covariance and complement fraction."""
    fA = ((vv_sq(2) + f2) * f1) + (f2 * vv_sq(1))
    vcA = 1 - (vv(1) * vv(2))
    return fA, vcA


def s1s2_union_s3(r):
    f1, f2, f3 = f(1, r), f(2, r), f(3, r)
    fA, vcA = set_a(f1, f2)
    return (((vcA * vcA) + fA) * f3) + (fA * vc_sq(3))


def s1s2_union_not_s1_s3(r):
    f1, f2, f3 = f(1, r), f(2, r), f(3, r)
    fA, vcA = set_a(f1, f2)
    # B = Compl(S1) n S3.
    fB = ((vv_sq(3) + f3) * f1) + (f3 * vc_sq(1))
    vcB = 1 - (vv(3) * vc(1))
    return (((vcB * vcB) + fB) * fA) + (fB * (vcA * vcA))


COMBINERS = [
    ("CombineSingle", single),
    ("CombineUnion2", union2),
    ("CombineUnion3", union3),
    ("CombineIntersection2", intersection2),
    ("CombineIntersection3", intersection3),
    ("CombineS1S2UnionS3", s1s2_union_s3),
    ("CombineS1S2UnionNotS1S3", s1s2_union_not_s1_s3),
]

# ---- Intensity step ---------------------------------------------------------------

M = 4  # what the model builder sets
N = 16
VARIANCE = 0.21  # the divisor, set in the record by hand
# (name, Vv(1), L = Mu(1) of the constant radius, Re X_0 .. Re X_(N/2-1)).
# Vv(1) = 0 leaves the single scale without grains: the undivided case.
INTENSITY_CASES = [
    ("divided", 0.3, 1.27, (0.61, 0.47, 0.29, 0.133, 0.052, 0.0171, 0.0049, 0.00113)),
    ("undivided", 0.0, 0.42, (2.7, 1.9, 0.83, -0.21, -0.37, 0.095, 0.31, -0.044)),
]


def intensity_step(vv1, L, re):
    """q * L for k = 1..N/2-1 and the stored intensities for k = 1..N/2-2."""
    L = F(L)
    re = [F(x) for x in re]
    D = F(M) + F(M)
    W = ((((((L * L) * L) * D) * D) * D) / TWO_PI) * 0.5
    stored = []
    for k in range(1, N // 2 - 1):
        I = 0 - (((re[k + 1] - re[k - 1]) * W) / F(k))
        stored.append(I if vv1 == 0 else I / VARIANCE)
    q = [(F(k) * TWO_PI) / D for k in range(1, N // 2)]
    return q, stored


def literals(values):
    return ", ".join(hex_literal(v) for v in values)


def main():
    print("// kDensities")
    print(f"    {{{literals(s.density for s in SCALES)}}};")
    print("// kPinnedCombiners")
    for name, combine in COMBINERS:
        print(f"    {{\"{name}\", {name}, {{{literals(combine(r) for r in DISTANCES)}}}}},")
    print("// kPinnedQ")
    print(f"    {{{literals(intensity_step(0.0, 1.0, [0.0] * (N // 2))[0])}}};")
    print("// kPinnedIntensities")
    for name, vv1, L, re in INTENSITY_CASES:
        print(f'    {{"{name}",')
        print(f"     {vv1!r},")
        print(f"     {L!r},")
        print(f"     {{{', '.join(repr(x) for x in re)}}},")
        print(f"     {{{literals(intensity_step(vv1, L, re)[1])}}}}},")


if __name__ == "__main__":
    main()
