/*
 * Implements the level-1 vector kernels and the digamma and trigamma wrappers; each special
 * function first screens out missing, non-finite and pole arguments, then calls Boost with the
 * no-throw policy and maps a non-finite result to missing.
 */
#include "host/math/MCMathFun.h"

#include <algorithm>
#include <cmath>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include "host/math/MCBoostPolicy.h"
#include "host/math/MCMV.h"

namespace MCMathFun {

double DDot(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

double DNrm2(std::span<const double> x) {
  // scale * sqrt(ssq) with scale the largest magnitude seen so far.
  double scale = 0.0;
  // ssq starts at 1 because the first nonzero value becomes scale: for {3, 4}, 3 gives scale 3,
  // ssq 1; 4 gives ssq 1 + (3/4)^2 = 1.5625, scale 4, result 4 · 1.25 = 5.
  double ssq = 1.0;
  for (const double v : x) {
    // Skipping zeros keeps a/scale from dividing by a zero scale; an empty or all-zero span
    // returns 0.
    if (v == 0.0) continue;
    const double a = std::fabs(v);
    if (scale < a) {
      ssq = 1.0 + ssq * (scale / a) * (scale / a);
      scale = a;
    } else {
      ssq += (a / scale) * (a / scale);
    }
  }
  return scale * std::sqrt(ssq);
}

void DScal(double a, std::span<double> x) {
  for (double& v : x) v *= a;
}

namespace {

// Zero and the negative integers, where both functions have poles.
bool IsPole(double x) { return x <= 0.0 && std::trunc(x) == x; }

double Finish(double value) { return IsValidDouble(value) ? value : MCMV::gMissingValue; }

} // namespace

double Digamma(double x) {
  if (!IsValidDouble(x) || IsPole(x)) return MCMV::gMissingValue;
  return Finish(boost::math::digamma(x, MCBoostPolicy::NoThrow()));
}

double Trigamma(double x) {
  if (!IsValidDouble(x) || IsPole(x)) return MCMV::gMissingValue;
  return Finish(boost::math::trigamma(x, MCBoostPolicy::NoThrow()));
}

bool IsValidDouble(double x) { return std::isfinite(x) && !MCMV::IsMissing(x); }

} // namespace MCMathFun
