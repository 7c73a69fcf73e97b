/*
 * Tests QVRModelEffect, a model term built from factor and covariate column indices, and the
 * defaults and equality of QVREmmeansSpec. AddFactor and AddCovariate add the parts one at a time;
 * each returns false for a malformed part and leaves the effect as it was. The tests read back the
 * factors with their nesting levels, the covariates with repeats and the main vector in written
 * order, and check that equality depends on factor order, nesting and the covariate-nested flag.
 */
#include "engine/design/QVRModelEffect.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/settings/QVREmmeansSpec.h"

namespace QVR {
namespace {

TEST(QVRModelEffect, KeepsFactorsCovariatesAndWrittenOrder) {
  // x * A(B): covariate, then a factor, then a factor nested once.
  QVRModelEffect e;
  ASSERT_TRUE(e.AddCovariate(7));
  ASSERT_TRUE(e.AddFactor(1));
  ASSERT_TRUE(e.AddFactor(2, 1));
  // Adding the same covariate again is accepted, as in x*x; the multiplicity below counts it as 2.
  ASSERT_TRUE(e.AddCovariate(7));
  EXPECT_EQ(e.GetFactors(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(e.GetNestingLevels(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(e.GetCovariates(), (std::vector<int32_t>{7, 7}));
  // The main vector keeps the order in which the parts were written: 7, then 1, then 2, then 7.
  EXPECT_EQ(e.GetMainVector(), (std::vector<int32_t>{7, 1, 2, 7}));
  EXPECT_EQ(e.GetCovariateMultiplicity(7), 2);
  // Column 1 is a factor, so as a covariate it occurs 0 times.
  EXPECT_EQ(e.GetCovariateMultiplicity(1), 0);
  // Four successful adds give four terms, the repeated covariate included.
  EXPECT_EQ(e.GetNTerms(), 4);
}

TEST(QVRModelEffect, RefusesMalformedTerms) {
  QVRModelEffect e;
  ASSERT_TRUE(e.AddFactor(1));
  ASSERT_TRUE(e.AddCovariate(3));
  // A copy of the whole effect, so that the comparison at the end shows that none of the refused
  // calls changed anything.
  const QVRModelEffect before = e;
  EXPECT_FALSE(e.AddFactor(1));      // factor crossed with itself
  EXPECT_FALSE(e.AddFactor(3));      // column already a covariate
  EXPECT_FALSE(e.AddCovariate(1));   // column already a factor
  EXPECT_FALSE(e.AddFactor(-1));
  EXPECT_FALSE(e.AddFactor(4, -1));  // negative nesting level
  EXPECT_FALSE(e.AddCovariate(-2));
  EXPECT_EQ(e, before);
}

TEST(QVRModelEffect, EqualityFollowsTheWrittenForm) {
  auto make = [](std::vector<int32_t> factors, std::vector<int32_t> levels, bool nested) {
    QVRModelEffect e;
    for (size_t i = 0; i < factors.size(); ++i) EXPECT_TRUE(e.AddFactor(factors[i], levels[i]));
    e.SetCovariateNested(nested);
    return e;
  };
  const QVRModelEffect ab = make({1, 2}, {0, 0}, false);
  EXPECT_EQ(ab, make({1, 2}, {0, 0}, false));
  EXPECT_NE(ab, make({2, 1}, {0, 0}, false));  // order fixes parameter order
  EXPECT_NE(ab, make({1, 2}, {0, 1}, false));  // A(B): same factors, other nesting
  EXPECT_NE(ab, make({1, 2}, {0, 0}, true));
  EXPECT_NE(ab, make({1}, {0}, false));
}

TEST(QVREmmeansSpec, DefaultsAndCompareFactor) {
  QVREmmeansSpec spec;
  // -1 while no compare factor is listed.
  EXPECT_EQ(spec.GetCompareFactor(), -1);
  EXPECT_EQ(spec.fContrastType, ContrastType::Pairwise);
  EXPECT_EQ(spec.fContrastRefCat, -1);
  EXPECT_EQ(spec.fPAdjustType, PAdjustType::LSD);
  EXPECT_EQ(spec.fScale, EmmeansScale::Original);
  spec.fvCompareFactors = {4, 2};
  // The first entry of fvCompareFactors is the one returned.
  EXPECT_EQ(spec.GetCompareFactor(), 4);
  QVREmmeansSpec other = spec;
  EXPECT_EQ(other, spec);
  other.fvCovariates.emplace_back(3, 1.5);
  EXPECT_NE(other, spec);
}

} // namespace
} // namespace QVR
