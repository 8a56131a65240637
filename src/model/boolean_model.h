#pragma once
// The model record of a run: the parameters after the check, what is derived
// from them per scale and for the combined set, and the covariance grid that
// ends up holding the scattering curve.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Doubles indexed from 1, as in every formula of the model.
struct IndexedArray {
  std::vector<double> values;
  double& operator()(std::int32_t i) { return values[i - 1]; }
  double operator()(std::int32_t i) const { return values[i - 1]; }
};

// The covariance grid: N + 2 doubles in storage aligned for the transform,
// indexed from 1. `room` is memory held, untouched, from the grid's creation
// until just before the transform: what the transform and the intensities
// will need, so that a run short of memory ends before the tabulation with a
// clear message, rather than inside the transform's library, which aborts.
struct GridDeleter {
  void operator()(double* data) const;
};
struct CovarianceGrid {
  std::unique_ptr<double[], GridDeleter> data;
  std::int64_t size = 0;
  std::unique_ptr<char[]> room;
  double& operator()(std::int64_t i) { return data[i - 1]; }
  double operator()(std::int64_t i) const { return data[i - 1]; }
};

// Radius-law codes.
inline constexpr std::int32_t kLawConstant = 0;
inline constexpr std::int32_t kLawExponential = 1;
inline constexpr std::int32_t kLawGamma = 2;
inline constexpr std::int32_t kLawLogNormal = 3;

// Set-operation codes.
inline constexpr std::int32_t kOpSingle = 1;
inline constexpr std::int32_t kOpUnion = 2;
inline constexpr std::int32_t kOpIntersection = 3;
inline constexpr std::int32_t kOpS1S2UnionNotS1S3 = 4;
inline constexpr std::int32_t kOpS1S2UnionS3 = 5;

// Length of the result file's name field.
inline constexpr std::size_t kNameLength = 256;

struct BooleanModel {
  std::int32_t Ns = 0;
  // Ns + 1 elements; element Ns + 1 holds the combined set's value.
  IndexedArray VolumeFraction;
  IndexedArray VolumeFractionSq;
  IndexedArray ComplementFraction;
  IndexedArray ComplementFractionSq;
  // Ns elements.
  IndexedArray GrainDensity;
  IndexedArray Mu;
  IndexedArray Sig;
  IndexedArray LengthScale;       // E[R^4] / E[R^3]
  IndexedArray RangeLengthScale;  // E[R^7] / E[R^6]
  IndexedArray MeanGrainVolume;   // (4 pi / 3) E[R^3]
  std::int32_t Law = 0;
  std::int32_t ModOp = 0;
  double IntegralRange = 0.0;
  double Variance = 0.0;
  std::int32_t N = 0;
  std::int32_t M = 0;
  CovarianceGrid CovGrid;
  std::int32_t LogScale = 0;
  std::int32_t AbsScale = 0;
  std::string OUT;  // kNameLength characters, blank-padded
};

// The mean number of grains covering a point of a scale with volume fraction
// vv, -ln(1 - vv). It is exactly 0 for a vv so small that 1 - vv rounds to 1:
// such a scale has no grains in the model.
double MeanCoverage(double vv);

// Creates the record's arrays, stores the parameters and derives the
// per-scale values, the composite fractions, Variance and IntegralRange.
// Vv, Mu and Sig hold Ns values each. Ends the run (FailRun) when the
// covariance grid cannot be allocated.
void SetupModel(BooleanModel& model, std::int32_t N, std::int32_t M, std::int32_t LogScale,
                std::int32_t AbsScale, std::int32_t Law, std::int32_t Ns, std::int32_t ModOp,
                const std::vector<double>& Vv, const std::vector<double>& Mu,
                const std::vector<double>& Sig, const std::string& OUT);

// Releases the record's arrays; the scalar fields keep their values.
void FreeModel(BooleanModel& model);
