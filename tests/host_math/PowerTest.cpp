/*
 * Tests the guarded arithmetic of MCPower. Power, Exponent and Multiply each return a PowerStatus
 * and write their result through a reference: overflow, domain errors and missing arguments write
 * the missing value, and underflow writes 0. The cases are checked against a table of expected
 * pairs and against std::pow. AlmostEqual and IsOddInteger, the comparisons that power rules rely
 * on, are covered last.
 */
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "host/math/MCMV.h"
#include "host/math/MCPower.h"

namespace {

using MCPower::PowerStatus;
constexpr double kMissing = MCMV::gMissingValue;

struct PowerCase {
  double base;
  double exponent;
  PowerStatus status;
  double value;  // expected value (kMissing for failures)
};

TEST(Power, StatusesAndValues) {
  const PowerCase cases[] = {
      {2.0, 10.0, PowerStatus::Ok, 1024.0},
      {9.0, 0.5, PowerStatus::Ok, 3.0},
      {-2.0, 3.0, PowerStatus::Ok, -8.0},
      {-2.0, -2.0, PowerStatus::Ok, 0.25},
      {0.0, 0.0, PowerStatus::Ok, 1.0},
      {0.0, 2.5, PowerStatus::Ok, 0.0},
      {kMissing, 0.0, PowerStatus::MissingArgument, kMissing},
      {5.0, 0.0, PowerStatus::Ok, 1.0},
      {10.0, 400.0, PowerStatus::Overflow, kMissing},
      {-10.0, 401.0, PowerStatus::Overflow, kMissing},
      {1e-200, -2.0, PowerStatus::Overflow, kMissing},
      {10.0, -400.0, PowerStatus::Underflow, 0.0},
      {0.0, -1.0, PowerStatus::DomainError, kMissing},
      {-8.0, 1.0 / 3.0, PowerStatus::DomainError, kMissing},
      {INFINITY, 2.0, PowerStatus::DomainError, kMissing},
      {2.0, NAN, PowerStatus::DomainError, kMissing},
      {kMissing, 2.0, PowerStatus::MissingArgument, kMissing},
      {2.0, kMissing, PowerStatus::MissingArgument, kMissing},
  };
  for (const PowerCase& c : cases) {
    // The preset 123.0 makes each case prove that Power writes the result on every path, failures
    // included, rather than leaving it untouched.
    double result = 123.0;
    const PowerStatus status = MCPower::Power(c.base, c.exponent, result);
    EXPECT_EQ(status, c.status) << c.base << "^" << c.exponent;
    EXPECT_EQ(result, c.value) << c.base << "^" << c.exponent;
    // Underflow writes 0.0, which is not missing, so Succeeded must count Underflow as a success
    // while Overflow, DomainError and MissingArgument do not.
    EXPECT_EQ(MCPower::Succeeded(status), !MCMV::IsMissing(result));
  }
}

// Small integer powers are formed by products: the values stay within two
// units in the last place of std::pow's, and overflow and underflow are
// reported where pow reports them, up to that rounding at the borders.
TEST(Power, SmallIntegerPowersAgreeWithPow) {
  // Several bases sit near the square and cube roots of the double range. For example, 1.4e154
  // squared is about 1.96e308, above DBL_MAX, while 1.1e-154 squared is about 1.21e-308, below
  // DBL_MIN but not zero.
  const double bases[] = {0.37, -0.37, 1.0, -2.5, 3.0e-5, 7.7e4, 1.3e-103, -1.3e-103, 2.0e102, 1.1e-154,
                          1.5e-154, 1.4e154, -1.4e154, 5.0e-309, 1.0e308, 6.0e-103, 5.7e102};
  for (const double base : bases) {
    for (const double exponent : {-3.0, -2.0, -1.0, 1.0, 2.0, 3.0}) {
      double result = 0.0;
      const PowerStatus status = MCPower::Power(base, exponent, result);
      const double expected = std::pow(base, exponent);
      if (std::isinf(expected)) {
        EXPECT_EQ(status, PowerStatus::Overflow) << base << "^" << exponent;
      } else if (expected == 0.0) {
        EXPECT_EQ(status, PowerStatus::Underflow) << base << "^" << exponent;
        EXPECT_EQ(result, 0.0);
      } else if (std::fabs(expected) >= DBL_MIN) {
        ASSERT_TRUE(MCPower::Succeeded(status)) << base << "^" << exponent;
        // 2 DBL_EPSILON relative to the exact pow value is roughly two units in the last place.
        EXPECT_LE(std::fabs(result - expected), 2.0 * DBL_EPSILON * std::fabs(expected)) << base << "^" << exponent;
      }
    }
  }
}

TEST(Power, ExponentGuardsOverflowAndUnderflow) {
  double r = 0.0;
  EXPECT_EQ(MCPower::Exponent(1.0, r), PowerStatus::Ok);
  EXPECT_DOUBLE_EQ(r, std::exp(1.0));
  EXPECT_EQ(MCPower::Exponent(709.0, r), PowerStatus::Ok);
  EXPECT_TRUE(std::isfinite(r));
  // e^709 is about 8.2e307 and fits in a double, while e^710 is about 2.2e308 and exceeds DBL_MAX,
  // so the border lies between these two arguments.
  EXPECT_EQ(MCPower::Exponent(710.0, r), PowerStatus::Overflow);
  EXPECT_EQ(r, kMissing);
  // e^-800 lies below even the smallest subnormal, near 4.9e-324, so the result is exactly 0 and
  // reported as Underflow.
  EXPECT_EQ(MCPower::Exponent(-800.0, r), PowerStatus::Underflow);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(MCPower::Exponent(kMissing, r), PowerStatus::MissingArgument);
  EXPECT_EQ(r, kMissing);
  EXPECT_EQ(MCPower::Exponent(NAN, r), PowerStatus::DomainError);
}

TEST(Power, MultiplyGuardsOverflow) {
  double r = 0.0;
  EXPECT_EQ(MCPower::Multiply(3.0, -4.0, r), PowerStatus::Ok);
  EXPECT_EQ(r, -12.0);
  EXPECT_EQ(MCPower::Multiply(1e200, 1e200, r), PowerStatus::Overflow);
  EXPECT_EQ(r, kMissing);
  // The product equal to the most negative double cannot be told from missing.
  EXPECT_EQ(MCPower::Multiply(-DBL_MAX / 2, 2.0, r), PowerStatus::Overflow);
  EXPECT_EQ(r, kMissing);
  EXPECT_EQ(MCPower::Multiply(1e-200, 1e-200, r), PowerStatus::Underflow);
  EXPECT_EQ(r, 0.0);
  // An exact zero product is Ok, not Underflow: only a nonzero product that rounds to zero, as
  // 1e-400 does above, underflows.
  EXPECT_EQ(MCPower::Multiply(0.0, 1e300, r), PowerStatus::Ok);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(MCPower::Multiply(2.0, kMissing, r), PowerStatus::MissingArgument);
}

TEST(Power, AlmostEqualAndOddIntegers) {
  EXPECT_TRUE(MCPower::AlmostEqual(1.0, 1.0 + 1e-14));
  EXPECT_FALSE(MCPower::AlmostEqual(1.0, 1.0 + 1e-9));
  EXPECT_TRUE(MCPower::AlmostEqual(1.0, 1.0 + 1e-9, 1e-8));
  EXPECT_TRUE(MCPower::AlmostEqual(0.0, -0.0));
  EXPECT_FALSE(MCPower::AlmostEqual(0.0, 1e-300));
  EXPECT_TRUE(MCPower::AlmostEqual(kMissing, kMissing));
  // The two values differ by far less than the 1e-3 tolerance, yet they are unequal: missing
  // compares equal only to itself.
  EXPECT_FALSE(MCPower::AlmostEqual(kMissing, -1.7976931348623155e308, 1e-3));
  EXPECT_FALSE(MCPower::AlmostEqual(NAN, NAN));

  // 1e15 + 1 is below 2^53, so it is stored exactly and is odd. Any double of 1e300's size is an
  // even integer.
  for (const double odd : {1.0, -1.0, 3.0, -7.0, 1e15 + 1}) EXPECT_TRUE(MCPower::IsOddInteger(odd)) << odd;
  for (const double notOdd : {0.0, 2.0, -4.0, 1.5, 1e300, double(INFINITY), double(NAN), kMissing}) {
    EXPECT_FALSE(MCPower::IsOddInteger(notOdd)) << notOdd;
  }
}

} // namespace
