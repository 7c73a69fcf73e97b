#include "host/math/MCDistFun.h"

#include <array>
#include <cmath>
#include <cstddef>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "host/math/MCBoostPolicy.h"
#include "host/math/MCMathFun.h"
#include "host/math/MCMV.h"

namespace MCDistFun {

namespace {

using MCMathFun::IsValidDouble;
constexpr double kMissing = MCMV::gMissingValue;

using ChiSquared = boost::math::chi_squared_distribution<double, MCBoostPolicy::NoThrow>;
using FisherF = boost::math::fisher_f_distribution<double, MCBoostPolicy::NoThrow>;
using Normal = boost::math::normal_distribution<double, MCBoostPolicy::NoThrow>;

double Finish(double value) { return IsValidDouble(value) ? value : kMissing; }

// A valid df is a finite positive number; +infinity is not accepted.
bool ValidDf(double df) { return IsValidDouble(df) && df > 0.0; }

// A probability argument: finite, not missing, within [0, 1].
bool ValidP(double p) { return IsValidDouble(p) && p >= 0.0 && p <= 1.0; }

// A statistic argument may be +-infinity (limits of the cdf) but not NaN or missing.
bool ValidX(double x) { return !std::isnan(x) && !MCMV::IsMissing(x); }

} // namespace

double CdfChi(double x, double df) {
  if (!ValidX(x) || !ValidDf(df)) return kMissing;
  if (x <= 0.0) return 0.0;
  if (std::isinf(x)) return 1.0;
  return Finish(boost::math::cdf(ChiSquared(df), x));
}

double UpperCdfChi(double x, double df) {
  if (!ValidX(x) || !ValidDf(df)) return kMissing;
  if (x <= 0.0) return 1.0;
  if (std::isinf(x)) return 0.0;
  return Finish(boost::math::cdf(boost::math::complement(ChiSquared(df), x)));
}

double CdfF(double x, double df1, double df2) {
  if (!ValidX(x) || !ValidDf(df1) || !ValidDf(df2)) return kMissing;
  if (x <= 0.0) return 0.0;
  if (std::isinf(x)) return 1.0;
  return Finish(boost::math::cdf(FisherF(df1, df2), x));
}

double UpperCdfF(double x, double df1, double df2) {
  if (!ValidX(x) || !ValidDf(df1) || !ValidDf(df2)) return kMissing;
  if (x <= 0.0) return 1.0;
  if (std::isinf(x)) return 0.0;
  return Finish(boost::math::cdf(boost::math::complement(FisherF(df1, df2), x)));
}

double CdfStdNorm(double x) {
  if (!ValidX(x)) return kMissing;
  if (std::isinf(x)) return x > 0.0 ? 1.0 : 0.0;
  return Finish(boost::math::cdf(Normal(0.0, 1.0), x));
}

double UpperCdfStdNorm(double x) {
  if (!ValidX(x)) return kMissing;
  if (std::isinf(x)) return x > 0.0 ? 0.0 : 1.0;
  return Finish(boost::math::cdf(boost::math::complement(Normal(0.0, 1.0), x)));
}

double IdfChi(double p, double df) {
  if (!ValidP(p) || !ValidDf(df) || p == 1.0) return kMissing;
  if (p == 0.0) return 0.0;
  return Finish(boost::math::quantile(ChiSquared(df), p));
}

double IdfNorm(double p, double mean, double sd) {
  if (!ValidP(p) || p == 0.0 || p == 1.0) return kMissing;
  if (!IsValidDouble(mean) || !IsValidDouble(sd) || sd <= 0.0) return kMissing;
  return Finish(boost::math::quantile(Normal(mean, sd), p));
}

double IdfStdNorm(double p) { return IdfNorm(p, 0.0, 1.0); }

namespace {

double LnGammaComputed(double x) { return Finish(boost::math::lgamma(x, MCBoostPolicy::NoThrow())); }

// log Γ(k) for k = 1 … kLnGammaTable, as LnGammaComputed gives it: count
// models ask for log y! = log Γ(y + 1) of every record in every pass, and
// their counts are mostly small. The table is filled on first use and never
// changes.
constexpr int kLnGammaTable = 1024;
const std::array<double, kLnGammaTable + 1>& LnGammaOfIntegers() {
  static const std::array<double, kLnGammaTable + 1> table = [] {
    std::array<double, kLnGammaTable + 1> values{};
    values[0] = kMissing;
    for (int k = 1; k <= kLnGammaTable; ++k) values[static_cast<std::size_t>(k)] = LnGammaComputed(k);
    return values;
  }();
  return table;
}

} // namespace

double vexadnlgam(double x) {
  if (!IsValidDouble(x)) return kMissing;
  if (std::trunc(x) == x) {
    if (x <= 0.0) return kMissing;
    if (x <= kLnGammaTable) return LnGammaOfIntegers()[static_cast<std::size_t>(x)];
  }
  return LnGammaComputed(x);
}

} // namespace MCDistFun
