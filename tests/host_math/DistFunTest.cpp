/*
 * Tests the distribution and special functions of MCDistFun and MCMathFun against a reference
 * table computed in R, against known constants and identities, and by checking that quantile and
 * distribution functions invert each other. It also checks that upper tails stay accurate where 1
 * − CDF rounds to zero. Arguments at or past each domain's ends must return a limit or the missing
 * value without throwing. Apply maps the table's function names to calls, so the table and this
 * switch must use the same names.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"
#include "host/math/MCMathFun.h"
#include "korvel_test_paths.h"

namespace {

constexpr double kMissing = MCMV::gMissingValue;

// Each function takes only as many of a, b and c as it needs; a name not listed here fails the
// test and yields 0.
double Apply(const std::string& f, double a, double b, double c) {
  using namespace MCDistFun;
  if (f == "CdfChi") return CdfChi(a, b);
  if (f == "UpperCdfChi") return UpperCdfChi(a, b);
  if (f == "CdfF") return CdfF(a, b, c);
  if (f == "UpperCdfF") return UpperCdfF(a, b, c);
  if (f == "IdfChi") return IdfChi(a, b);
  if (f == "CdfStdNorm") return CdfStdNorm(a);
  if (f == "UpperCdfStdNorm") return UpperCdfStdNorm(a);
  if (f == "IdfStdNorm") return IdfStdNorm(a);
  if (f == "IdfNorm") return IdfNorm(a, b, c);
  if (f == "vexadnlgam") return vexadnlgam(a);
  if (f == "Digamma") return MCMathFun::Digamma(a);
  if (f == "Trigamma") return MCMathFun::Trigamma(a);
  ADD_FAILURE() << "unknown function " << f;
  return 0.0;
}

// An "NA" field becomes 0.0 rather than going to stod, which would throw on it.
double ParseNumber(const std::string& text) { return text == "NA" ? 0.0 : std::stod(text); }

// Every row of the fixture made by tests/host_math/dist_reference.R with R.
TEST(DistFun, MatchesReferenceValuesFromR) {
  // The fixture is located through KORVEL_SOURCE_DIR from korvel_test_paths.h; a missing file
  // stops this test at the assertion.
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/tests/host_math/dist_reference.csv");
  ASSERT_TRUE(in) << "missing fixture dist_reference.csv";
  std::string line;
  // Skips the header row.
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string f, a, b, c, v;
    // Each row holds a name, three arguments and the expected value, split on commas.
    std::getline(fields, f, ',');
    std::getline(fields, a, ',');
    std::getline(fields, b, ',');
    std::getline(fields, c, ',');
    std::getline(fields, v, ',');
    const double expected = std::stod(v);
    const double actual = Apply(f, ParseNumber(a), ParseNumber(b), ParseNumber(c));
    // Relative tolerance plus a tiny floor: an expected 0.5 allows 1e-12, and an expected 0 still
    // gets a nonzero bound.
    const double tol = 2e-12 * std::fabs(expected) + 1e-300;
    EXPECT_NEAR(actual, expected, tol) << line;
    ++rows;
  }
  // More than 40 rows must be read, so an empty or truncated fixture fails.
  EXPECT_GT(rows, 40);
}

TEST(DistFun, KnownValues) {
  EXPECT_DOUBLE_EQ(MCDistFun::IdfChi(0.95, 1), 3.841458820694124);
  EXPECT_DOUBLE_EQ(MCMathFun::Digamma(1), -0.5772156649015329);
  // Trigamma(1) equals π²/6.
  EXPECT_NEAR(MCMathFun::Trigamma(1), M_PI * M_PI / 6.0, 1e-15);
  EXPECT_DOUBLE_EQ(MCDistFun::CdfStdNorm(0), 0.5);
  // Chi-square with 2 df is exponential with mean 2.
  EXPECT_NEAR(MCDistFun::CdfChi(3.0, 2), 1.0 - std::exp(-1.5), 1e-15);
  // 362880 is 9!, so vexadnlgam(10) is expected to be its logarithm.
  EXPECT_NEAR(MCDistFun::vexadnlgam(10), std::log(362880.0), 1e-13);
}

// log Γ at the integers, where a table serves the log factorials of counts,
// against an independent sum of logarithms (log (k − 1)! = Σ log j), on both
// sides of the table's end; and the continuity of the function across it.
TEST(DistFun, LnGammaAtIntegersIsTheLogFactorial) {
  double logFactorial = 0.0;  // log (k − 1)!
  for (int k = 1; k <= 3000; ++k) {
    // At step k the sum holds log (k − 1)!, so k = 3 gives log 2.
    if (k > 1) logFactorial += std::log(static_cast<double>(k - 1));
    // The bound grows with the value and is about 1e-12 relative once the log factorial exceeds 1.
    EXPECT_NEAR(MCDistFun::vexadnlgam(k), logFactorial, 1e-12 * std::max(1.0, logFactorial)) << k;
  }
  for (const double x : {1023.5, 1024.0, 1024.5, 1025.0}) {
    const double a = MCDistFun::vexadnlgam(x);
    const double b = MCDistFun::vexadnlgam(x + 1e-9);
    // The derivative of log Γ is Digamma, so a step of 1e-9 should change it by about 1e-9·ψ(x); a
    // jump where the table ends would exceed the 1e-11 bound.
    EXPECT_NEAR(b - a, 1e-9 * MCMathFun::Digamma(x), 1e-11) << x;
  }
}

// Quantile and distribution function invert each other, including the far
// lower tail the probit link reaches.
TEST(DistFun, QuantilesInvertDistributionFunctions) {
  for (const double p : {1e-300, 1e-12, 0.01, 0.3, 0.5, 0.9, 0.999}) {
    // The tolerance shrinks with p, so even p = 1e-300 must round-trip to relative accuracy 1e-13.
    EXPECT_NEAR(MCDistFun::CdfStdNorm(MCDistFun::IdfStdNorm(p)), p, 1e-13 * p) << p;
  }
  // Chi-square quantiles of p far below 1e-12 underflow for small df (about p^(2/df)).
  for (const double p : {1e-12, 0.01, 0.3, 0.5, 0.9, 0.999}) {
    for (const double df : {0.5, 1.0, 7.0, 120.0}) {
      // df 0.5 checks a fractional degree of freedom below 1.
      EXPECT_NEAR(MCDistFun::CdfChi(MCDistFun::IdfChi(p, df), df), p, 1e-12 * p) << p << " " << df;
    }
  }
}

TEST(DistFun, UpperTailStaysAccurateWhereOneMinusCdfRoundsToZero) {
  // In double precision the lower tail at 200 with 3 df rounds to 1, so its complement is lost,
  // yet UpperCdfChi must still give a value above 1e-43.
  EXPECT_EQ(1.0 - MCDistFun::CdfChi(200, 3), 0.0);
  EXPECT_GT(MCDistFun::UpperCdfChi(200, 3), 1e-43);
  // The two tails must sum to 1.
  EXPECT_NEAR(MCDistFun::UpperCdfStdNorm(-3) + MCDistFun::CdfStdNorm(-3), 1.0, 1e-15);
}

// A deferred call lets the loop run each case inside EXPECT_NO_THROW.
struct EdgeCase {
  const char* name;
  std::function<double()> call;
  double expected;
};

// Arguments at and beyond the ends of each domain: a defined limit or the
// missing value, and never an exception.
TEST(DistFun, DomainEdgesGiveLimitsOrMissingWithoutThrowing) {
  // Lambdas that use these locals capture them by reference; the others capture nothing.
  const double inf = INFINITY;
  const double nan = NAN;
  using namespace MCDistFun;
  const EdgeCase cases[] = {
      {"CdfChi missing x", [] { return CdfChi(kMissing, 3); }, kMissing},
      {"CdfChi missing df", [] { return CdfChi(1, kMissing); }, kMissing},
      {"CdfChi negative df", [] { return CdfChi(1, -2); }, kMissing},
      {"CdfChi zero df", [] { return CdfChi(1, 0); }, kMissing},
      {"CdfChi infinite df", [&] { return CdfChi(1, inf); }, kMissing},
      {"CdfChi NaN x", [&] { return CdfChi(nan, 3); }, kMissing},
      {"CdfChi negative x", [] { return CdfChi(-1, 3); }, 0.0},
      {"CdfChi zero x", [] { return CdfChi(0, 3); }, 0.0},
      {"CdfChi infinite x", [&] { return CdfChi(inf, 3); }, 1.0},
      {"UpperCdfChi negative x", [] { return UpperCdfChi(-1, 3); }, 1.0},
      {"CdfF negative df1", [] { return CdfF(1, -1, 3); }, kMissing},
      {"CdfF zero df2", [] { return CdfF(1, 1, 0); }, kMissing},
      {"CdfF missing x", [] { return CdfF(kMissing, 1, 3); }, kMissing},
      {"CdfF negative x", [] { return CdfF(-2, 1, 3); }, 0.0},
      {"CdfStdNorm missing", [] { return CdfStdNorm(kMissing); }, kMissing},
      {"CdfStdNorm -inf", [&] { return CdfStdNorm(-inf); }, 0.0},
      {"CdfStdNorm far tail", [] { return CdfStdNorm(-40); }, 0.0},
      {"CdfStdNorm +inf", [&] { return CdfStdNorm(inf); }, 1.0},
      {"IdfChi p > 1", [] { return IdfChi(1.5, 2); }, kMissing},
      {"IdfChi p < 0", [] { return IdfChi(-0.1, 2); }, kMissing},
      {"IdfChi p = 1", [] { return IdfChi(1, 2); }, kMissing},
      {"IdfChi p = 0", [] { return IdfChi(0, 2); }, 0.0},
      {"IdfChi negative df", [] { return IdfChi(0.5, -1); }, kMissing},
      {"IdfChi missing p", [] { return IdfChi(kMissing, 1); }, kMissing},
      {"IdfStdNorm p = 0", [] { return IdfStdNorm(0); }, kMissing},
      {"IdfStdNorm p = 1", [] { return IdfStdNorm(1); }, kMissing},
      {"IdfStdNorm p > 1", [] { return IdfStdNorm(2); }, kMissing},
      {"IdfStdNorm NaN", [&] { return IdfStdNorm(nan); }, kMissing},
      {"IdfStdNorm missing", [] { return IdfStdNorm(kMissing); }, kMissing},
      {"IdfNorm zero sd", [] { return IdfNorm(0.5, 0, 0); }, kMissing},
      {"IdfNorm negative sd", [] { return IdfNorm(0.5, 0, -1); }, kMissing},
      {"IdfNorm missing mean", [] { return IdfNorm(0.5, kMissing, 1); }, kMissing},
      {"lgamma pole 0", [] { return vexadnlgam(0); }, kMissing},
      {"lgamma pole -3", [] { return vexadnlgam(-3); }, kMissing},
      {"lgamma missing", [] { return vexadnlgam(kMissing); }, kMissing},
      {"lgamma inf", [&] { return vexadnlgam(inf); }, kMissing},
      {"lgamma overflow", [] { return vexadnlgam(1e306); }, kMissing},
      {"Digamma pole", [] { return MCMathFun::Digamma(-2); }, kMissing},
      {"Digamma zero", [] { return MCMathFun::Digamma(0); }, kMissing},
      {"Digamma missing", [] { return MCMathFun::Digamma(kMissing); }, kMissing},
      {"Trigamma pole", [] { return MCMathFun::Trigamma(0); }, kMissing},
      {"Trigamma NaN", [&] { return MCMathFun::Trigamma(nan); }, kMissing},
  };
  for (const EdgeCase& c : cases) {
    double value = 0.0;
    // value starts at 0.0, so a call that throws also fails the equality check unless the expected
    // value is 0.
    EXPECT_NO_THROW(value = c.call()) << c.name;
    // Exact equality: limits and the missing value must be returned exactly, not approximately.
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

} // namespace
