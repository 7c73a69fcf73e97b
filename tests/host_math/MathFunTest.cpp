#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "host/math/MCMV.h"
#include "host/math/MCMathFun.h"

namespace {

TEST(MathFun, VectorKernels) {
  const std::vector<double> x{1.0, -2.0, 3.0};
  const std::vector<double> y{4.0, 5.0, 6.0};
  EXPECT_DOUBLE_EQ(MCMathFun::DDot(x, y), 12.0);
  EXPECT_DOUBLE_EQ(MCMathFun::DNrm2(x), std::sqrt(14.0));
  EXPECT_EQ(MCMathFun::DNrm2(std::vector<double>{}), 0.0);
  std::vector<double> z = x;
  MCMathFun::DScal(-0.5, z);
  EXPECT_EQ(z, (std::vector<double>{-0.5, 1.0, -1.5}));
}

// The scaled recurrence keeps the norm when the squares would overflow or
// underflow.
TEST(MathFun, NormSurvivesExtremeScales) {
  const std::vector<double> big{3e200, 4e200};
  EXPECT_NEAR(MCMathFun::DNrm2(big), 5e200, 1e186);
  const std::vector<double> small{3e-200, -4e-200};
  EXPECT_NEAR(MCMathFun::DNrm2(small), 5e-200, 1e-214);
}

TEST(MathFun, ValidDouble) {
  EXPECT_TRUE(MCMathFun::IsValidDouble(0.0));
  EXPECT_TRUE(MCMathFun::IsValidDouble(DBL_MAX));
  EXPECT_FALSE(MCMathFun::IsValidDouble(MCMV::gMissingValue));
  EXPECT_FALSE(MCMathFun::IsValidDouble(NAN));
  EXPECT_FALSE(MCMathFun::IsValidDouble(-INFINITY));
}

// Recurrences psi(x+1) = psi(x) + 1/x and psi'(x+1) = psi'(x) - 1/x^2 tie the
// values together independently of any table.
TEST(MathFun, DigammaTrigammaRecurrences) {
  for (const double x : {0.01, 0.5, 2.3, 17.0, -2.5}) {
    EXPECT_NEAR(MCMathFun::Digamma(x + 1), MCMathFun::Digamma(x) + 1 / x, 1e-12 * (1 + 1 / std::fabs(x)));
    EXPECT_NEAR(MCMathFun::Trigamma(x + 1), MCMathFun::Trigamma(x) - 1 / (x * x),
                1e-12 * (1 + 1 / (x * x)));
  }
}

} // namespace
