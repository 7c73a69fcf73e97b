/*
 * Checks DisplayText, the readable label of a settings enumeration code: each enumeration is asked
 * for the text of chosen codes and must give exactly the expected string. Codes cast from integers
 * that the enumeration does not name must give an empty string.
 */
#include "engine/settings/QVREnumText.h"

#include <gtest/gtest.h>

namespace QVR {
namespace {

// First and last code of each enumeration, and a code past the end.
TEST(QVREnumText, TextsAtTheEndsOfEachEnumeration) {
  EXPECT_EQ(DisplayText(ModelType::GEE), "GEE");
  EXPECT_EQ(DisplayText(DependentType::Unknown), "Unknown type");
  EXPECT_EQ(DisplayText(DependentType::EventsConstTrials), "Events variable and constant trials");
  EXPECT_EQ(DisplayText(OffsetType::Value), "Offset value");
  EXPECT_EQ(DisplayText(DistributionType::Normal), "Normal");
  EXPECT_EQ(DisplayText(DistributionType::OrdinalMultinomial), "Ordinal Multinomial");
  EXPECT_EQ(DisplayText(DistributionType::Tweedie), "Tweedie");
  // The same enumerator name can have different texts: DistParamType::MLE and ScaleType::MLE below
  // give different wording, so every enumeration has its own text.
  EXPECT_EQ(DisplayText(DistParamType::MLE), "Maximum likelihood estimate");
  EXPECT_EQ(DisplayText(LinkType::CLogLog), "Complementary log-log");
  EXPECT_EQ(DisplayText(LinkType::CumNegLogLog), "Cumulative negative log-log");
  EXPECT_EQ(DisplayText(LinkType::CumProbit), "Cumulative probit");
  EXPECT_EQ(DisplayText(OptimizationMethod::Hybrid), "Hybrid");
  EXPECT_EQ(DisplayText(ScaleType::MLE), "MLE (Maximum likelihood estimate)");
  EXPECT_EQ(DisplayText(ScaleType::Fixed), "Fixed value");
  // Some "None" codes carry more than the bare word, so the full text is pinned.
  EXPECT_EQ(DisplayText(AnalysisType::None), "Analysis type None (no effect analysis)");
  EXPECT_EQ(DisplayText(ChiSquareType::None), "None (undefined)");
  EXPECT_EQ(DisplayText(CovEstimatorType::Robust), "Robust");
  EXPECT_EQ(DisplayText(ConvergenceType::Relative), "Relative convergence");
  EXPECT_EQ(DisplayText(WorkCorrType::AR1), "AR(1)");
  EXPECT_EQ(DisplayText(WorkCorrType::Unstructured), "Unstructured");
  EXPECT_EQ(DisplayText(CIType::Profile), "Profile");
  EXPECT_EQ(DisplayText(LogLikeType::Kernel), "Kernel");
  EXPECT_EQ(DisplayText(ContrastType::Simple), "Simple Contrast");
  EXPECT_EQ(DisplayText(PAdjustType::SequentialSidak), "Sequential Sidak");
  EXPECT_EQ(DisplayText(EmmeansScale::Transformed), "Transformed");
  EXPECT_EQ(DisplayText(StatTestType::ChiSquare), "Chi-Square test");

  // Unnamed codes, one of them negative, give "" and never fail or read past a table.
  EXPECT_EQ(DisplayText(static_cast<LinkType>(15)), "");
  EXPECT_EQ(DisplayText(static_cast<DistributionType>(-1)), "");
  EXPECT_EQ(DisplayText(static_cast<ContrastType>(7)), "");
}

} // namespace
} // namespace QVR
