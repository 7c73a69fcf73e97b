// Parsed effects and marginal-means requests turned into the component's
// records, in record columns.
#include <gtest/gtest.h>

#include "KVLParseFixture.h"

namespace kvltest {
namespace {

int ToColumn(int index) { return 2 * index + 1; }

// Three MODEL effects are converted through ToColumn, and every expected column is passed through
// ToColumn too, so the checks hold for whatever index Column returns.
TEST(KVLEffectSpec, ToModelEffectKeepsOrderNestingAndPowers) {
  const ParseResult r = Parse("KORVEL y BY a b c WITH x /MODEL c(a*b) x*x*a x(b)");
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  const auto& effects = r.fpSpecs->GetModelEffects();
  ASSERT_EQ(effects.size(), 3u);

  // c(a*b) lists the outer factor first and then the nested ones in written order, c at level 0
  // and a and b at level 1; no covariate is inside parentheses, so the covariate-nested flag stays
  // off.
  const QVR::QVRModelEffect nested = effects[0].ToModelEffect(ToColumn);
  EXPECT_EQ(nested.GetFactors(), (std::vector<int32_t>{ToColumn(Column("c")), ToColumn(Column("a")),
                                                       ToColumn(Column("b"))}));
  EXPECT_EQ(nested.GetNestingLevels(), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_FALSE(nested.IsCovariateNested());

  // The repeated covariate in x*x*a is counted, not merged: its multiplicity is 2 and the main
  // vector keeps both x entries ahead of a, as written.
  const QVR::QVRModelEffect quadratic = effects[1].ToModelEffect(ToColumn);
  EXPECT_EQ(quadratic.GetCovariateMultiplicity(ToColumn(Column("x"))), 2);
  EXPECT_EQ(quadratic.GetMainVector(), (std::vector<int32_t>{ToColumn(Column("x")), ToColumn(Column("x")),
                                                             ToColumn(Column("a"))}));
  EXPECT_FALSE(quadratic.IsCovariateNested());

  // A covariate written outside the parentheses of a factor, as in x(b), sets the covariate-nested
  // flag, and the record holds a single nesting level, 1.
  const QVR::QVRModelEffect covariateWithin = effects[2].ToModelEffect(ToColumn);
  EXPECT_TRUE(covariateWithin.IsCovariateNested());
  EXPECT_EQ(covariateWithin.GetNestingLevels(), (std::vector<int32_t>{1}));
}

TEST(KVLEffectSpec, SameEffectIgnoresCrossingOrderNotNesting) {
  const ParseResult r = Parse("KORVEL y BY a b WITH x /MODEL a*b*x b(a) a(b) x*x x");
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  const auto& e = r.fpSpecs->GetModelEffects();
  ASSERT_EQ(e.size(), 5u);
  // a*b*x is rebuilt term by term in reverse order (x, b, a); SameEffect must still match it,
  // because crossing order does not tell effects apart while nesting and repetition do.
  KVLEffectSpec reordered;
  reordered.Add({Column("x"), false, 0});
  reordered.Add({Column("b"), true, 0});
  reordered.Add({Column("a"), true, 0});
  EXPECT_TRUE(e[0].SameEffect(reordered));
  EXPECT_FALSE(e[1].SameEffect(e[2]));  // B within A is not A within B
  EXPECT_FALSE(e[3].SameEffect(e[4]));  // x*x is not x
}

// COMPARE=b becomes b's column, and CONTROL=x(1.5) becomes a pair of x's column and 1.5; the
// spec's reference category stays -1, while the written 3 stays on the request as a numeric value.
TEST(KVLEmmeansRequest, ToSpecMapsColumnsAndLeavesTheReferenceToTheSplit) {
  const ParseResult r = Parse(
      "KORVEL y BY a b WITH x /MODEL a b x /EMMEANS TABLES=a b CONTROL=x(1.5) COMPARE=b CONTRAST=SIMPLE(3) "
      "PADJUST=BONFERRONI SCALE=TRANSFORMED");
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  ASSERT_EQ(r.fpSpecs->GetEmmeans().size(), 1u);
  const QVR::QVREmmeansSpec spec = r.fpSpecs->GetEmmeans()[0].ToSpec(ToColumn);
  EXPECT_EQ(spec.fvFactors, (std::vector<int32_t>{ToColumn(Column("a")), ToColumn(Column("b"))}));
  ASSERT_EQ(spec.fvCovariates.size(), 1u);
  EXPECT_EQ(spec.fvCovariates[0], (std::pair<int32_t, double>{ToColumn(Column("x")), 1.5}));
  EXPECT_EQ(spec.GetCompareFactor(), ToColumn(Column("b")));
  EXPECT_EQ(spec.fContrastType, QVR::ContrastType::Simple);
  EXPECT_EQ(spec.fContrastRefCat, -1);
  EXPECT_EQ(spec.fPAdjustType, QVR::PAdjustType::Bonferroni);
  EXPECT_EQ(spec.fScale, QVR::EmmeansScale::Transformed);
  EXPECT_EQ(r.fpSpecs->GetEmmeans()[0].fSimpleRef.fValue, OBS::Numeric(3.0));
}

// A bare /EMMEANS gives an empty factor list, no compare factor (-1), a pairwise contrast and the
// original scale.
TEST(KVLEmmeansRequest, EmptyRequestIsTheGrandMean) {
  const ParseResult r = Parse("KORVEL y BY a /MODEL a /EMMEANS");
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  ASSERT_EQ(r.fpSpecs->GetEmmeans().size(), 1u);
  const QVR::QVREmmeansSpec spec = r.fpSpecs->GetEmmeans()[0].ToSpec(ToColumn);
  EXPECT_TRUE(spec.fvFactors.empty());
  EXPECT_EQ(spec.GetCompareFactor(), -1);
  EXPECT_EQ(spec.fContrastType, QVR::ContrastType::Pairwise);
  EXPECT_EQ(spec.fScale, QVR::EmmeansScale::Original);
}

} // namespace
} // namespace kvltest
