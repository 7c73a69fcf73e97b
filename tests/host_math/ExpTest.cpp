#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "host/math/MCExp.h"

namespace {

// The error of an approximation of e^x in units in the last place of the
// double nearest e^x, against the extended-precision exponential.
double UlpError(double approximation, double x) {
  const long double exact = std::exp(static_cast<long double>(x));
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(nearest, INFINITY) - nearest;
  return static_cast<double>(std::fabs(static_cast<long double>(approximation) - exact) / ulp);
}

// Arguments across the fast path: uniform over the whole range, near 0, and
// on both sides of the reduction's breakpoints x = k ln 2/128.
std::vector<double> Arguments() {
  std::mt19937_64 random(20261213);
  std::vector<double> xs;
  std::uniform_real_distribution<double> wide(MCExp::kExpFastLower, MCExp::kExpFastUpper);
  for (int i = 0; i < 400000; ++i) xs.push_back(wide(random));
  std::uniform_real_distribution<double> narrow(-2.0, 2.0);
  for (int i = 0; i < 200000; ++i) xs.push_back(narrow(random));
  for (int i = 0; i < 100000; ++i) xs.push_back(narrow(random) * 1e-6);
  std::uniform_int_distribution<int> ks(-130000, 130000);
  const double step = std::log(2.0) / 128.0;
  for (int i = 0; i < 100000; ++i) {
    const double x = ks(random) * step + (i % 2 == 0 ? 1 : -1) * 0.5 * step * (1.0 - 1e-12);
    xs.push_back(x);
  }
  for (const double x : {0.0, -0.0, 1e-300, -1e-300, 1.0, -1.0, MCExp::kExpFastLower, MCExp::kExpFastUpper}) {
    xs.push_back(x);
  }
  return xs;
}

// Within 0.51 units in the last place everywhere on the fast path, as the C
// library's exp is; and the two agree but for the last bit of a small share
// of arguments (those whose exact value lies near a rounding boundary).
TEST(Exp, AccurateAsTheLibraryExponential) {
  double worst = 0.0;
  double worstLibrary = 0.0;
  int64_t differ = 0;
  const std::vector<double> xs = Arguments();
  for (const double x : xs) {
    const double value = MCExp::Exp(x);
    const double library = std::exp(x);
    worst = std::max(worst, UlpError(value, x));
    worstLibrary = std::max(worstLibrary, UlpError(library, x));
    if (value != library) {
      ++differ;
      EXPECT_LE(std::fabs(value - library), std::nextafter(library, INFINITY) - library) << x;
    }
  }
  EXPECT_LE(worst, 0.51);
  EXPECT_LT(static_cast<double>(differ) / static_cast<double>(xs.size()), 0.01);
  RecordProperty("worst_ulp", std::to_string(worst));
  RecordProperty("worst_ulp_library", std::to_string(worstLibrary));
  RecordProperty("share_differing", std::to_string(static_cast<double>(differ) / static_cast<double>(xs.size())));
}

// Exact where e^x is exact, monotone across the breakpoints, and the C
// library's exp outside the fast path.
TEST(Exp, ExactValuesMonotonyAndOutsideTheFastPath) {
  EXPECT_EQ(MCExp::Exp(0.0), 1.0);
  EXPECT_EQ(MCExp::Exp(-0.0), 1.0);
  EXPECT_EQ(MCExp::Exp(1e-300), 1.0);
  const double step = std::log(2.0) / 128.0;
  for (int k = -2000; k <= 2000; ++k) {
    const double x = k * step;
    const double below = std::nextafter(x, -INFINITY);
    const double above = std::nextafter(x, INFINITY);
    EXPECT_LE(MCExp::Exp(below), MCExp::Exp(x)) << x;
    EXPECT_LE(MCExp::Exp(x), MCExp::Exp(above)) << x;
  }
  const double lowest = MCExp::Exp(MCExp::kExpFastLower);
  EXPECT_GE(lowest, DBL_MIN);
  EXPECT_LE(UlpError(lowest, MCExp::kExpFastLower), 0.51);
  EXPECT_LE(UlpError(MCExp::Exp(MCExp::kExpFastUpper), MCExp::kExpFastUpper), 0.51);
  for (const double x : {709.5, 709.8, 710.0, -708.5, -745.0, -746.0, 1e10, -1e10, HUGE_VAL, -HUGE_VAL}) {
    EXPECT_EQ(MCExp::Exp(x), std::exp(x)) << x;
  }
  EXPECT_TRUE(std::isnan(MCExp::Exp(std::numeric_limits<double>::quiet_NaN())));
}

// The pair form gives each argument's one-argument result, bit for bit,
// whichever lane it takes and whatever its partner (on or off the fast path).
TEST(Exp, PairEqualsOneArgumentBitForBit) {
  const MCExp::Table& table = MCExp::GetTable();
  std::vector<double> xs = Arguments();
  for (const double x : {709.5, -708.5, -745.0, 1e10, HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()}) {
    xs.push_back(x);
  }
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  int64_t mismatches = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    const double a = xs[i];
    const double b = xs[(i * 7919 + 13) % xs.size()];
    double ea = 0.0;
    double eb = 0.0;
    MCExp::Exp2(a, b, table, ea, eb);
    if (!same(ea, MCExp::Exp(a)) || !same(eb, MCExp::Exp(b))) {
      ++mismatches;
      ADD_FAILURE() << a << " " << b;
      if (mismatches > 10) break;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The table: 2^(j/128) as head + tail to twice the double precision, checked
// by the identities T(j) T(128 − j) = 2 and T(j)² = T(2j), in extended
// precision.
TEST(Exp, TableHoldsThePowersOfTwo) {
  const MCExp::Table& table = MCExp::GetTable();
  auto power = [&table](int j) { return static_cast<long double>(table.fHead[j]) + table.fTail[j]; };
  EXPECT_EQ(table.fHead[0], 1.0);
  EXPECT_EQ(table.fTail[0], 0.0);
  for (int j = 1; j < MCExp::kTableSize; ++j) {
    EXPECT_NEAR(static_cast<double>((power(j) * power(MCExp::kTableSize - j) - 2.0L) * 1e16L), 0.0, 1e-2) << j;
    if (2 * j < MCExp::kTableSize) {
      EXPECT_NEAR(static_cast<double>((power(j) * power(j) - power(2 * j)) * 1e16L), 0.0, 1e-2) << j;
    }
    EXPECT_LE(std::fabs(table.fTail[j]), 0.5 * (std::nextafter(table.fHead[j], INFINITY) - table.fHead[j])) << j;
    EXPECT_GT(table.fHead[j], table.fHead[j - 1]);
  }
}

} // namespace
