/*
 * Maps each enumeration value of the settings and of marginal-means requests to its display text.
 * Most enumerations read a fixed array indexed by numeric code through Lookup. Links instead take
 * the display name from the descriptor that FindLink returns. A code outside its array, or a link
 * without a descriptor, gives the empty view.
 */
#include "engine/settings/QVREnumText.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/links/QVRLinkDescriptor.h"

namespace QVR {
namespace {

// Texts are stored by code; every enumeration's codes run from 0 without gaps.
template <typename Enum, std::size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& texts, Enum value) {
  // The code is the underlying int32_t of the enum class.
  const auto code = static_cast<int32_t>(value);
  // Negative codes and codes at or past N give the empty view instead of reading outside the
  // array, so a code with no array entry yields no text.
  if (code < 0 || static_cast<std::size_t>(code) >= N) return {};
  // Example: ContrastType::Simple has code 6, and kContrastType[6] is "Simple Contrast".
  return texts[static_cast<std::size_t>(code)];
}

// Each array lists its texts in code order, entry i for code i, and its size must cover every code
// for each one to get a text. The literals have static storage, so the returned views stay valid.
constexpr std::array<std::string_view, 2> kModelType{"QVRM", "GEE"};
constexpr std::array<std::string_view, 4> kDependentType{
    "Unknown type", "Single variable", "Pair of variables: events and trials",
    "Events variable and constant trials"};
constexpr std::array<std::string_view, 3> kOffsetType{"No offset", "Offset variable",
                                                      "Offset value"};
// Example: DistributionType::Tweedie is code 7, the eighth and last entry.
constexpr std::array<std::string_view, 8> kDistributionType{
    "Normal",  "Binomial", "Gamma",   "Inverse Gaussian", "Negative binomial",
    "Poisson", "Ordinal Multinomial", "Tweedie"};
constexpr std::array<std::string_view, 2> kDistParamType{"Maximum likelihood estimate",
                                                         "Fixed value"};
constexpr std::array<std::string_view, 3> kOptimizationMethod{"Fisher scoring", "Newton-Raphson",
                                                              "Hybrid"};
constexpr std::array<std::string_view, 4> kScaleType{
    "MLE (Maximum likelihood estimate)", "Deviance", "Pearson chi-square", "Fixed value"};
constexpr std::array<std::string_view, 4> kAnalysisType{
    "Analysis type I", "Analysis type III", "Both types I and III",
    "Analysis type None (no effect analysis)"};
constexpr std::array<std::string_view, 3> kChiSquareType{"Wald", "Likelihood Ratio",
                                                         "None (undefined)"};
constexpr std::array<std::string_view, 2> kCovEstimatorType{"Model", "Robust"};
constexpr std::array<std::string_view, 2> kConvergenceType{"Absolute convergence",
                                                           "Relative convergence"};
constexpr std::array<std::string_view, 6> kWorkCorrType{
    "Independent", "AR(1)", "Exchangeable", "Fixed", "M-dependent", "Unstructured"};
constexpr std::array<std::string_view, 2> kCIType{"Wald", "Profile"};
constexpr std::array<std::string_view, 2> kLogLikeType{"Full", "Kernel"};

// The entries follow ContrastType from Pairwise at 0 through Simple at 6.
constexpr std::array<std::string_view, 7> kContrastType{
    "Pairwise Contrast",     "Contrast by Deviation", "Contrast by Difference",
    "Contrast by Helmert",   "Contrast by Polynomial", "Contrast Repeated",
    "Simple Contrast"};
constexpr std::array<std::string_view, 5> kPAdjustType{
    "Least significance difference", "Bonferroni", "Sequential Bonferroni", "Sidak",
    "Sequential Sidak"};
constexpr std::array<std::string_view, 2> kEmmeansScale{"Original", "Transformed"};
constexpr std::array<std::string_view, 2> kStatTestType{"Wald F test", "Chi-Square test"};

} // namespace

std::string_view DisplayText(ModelType value) { return Lookup(kModelType, value); }
std::string_view DisplayText(DependentType value) { return Lookup(kDependentType, value); }
std::string_view DisplayText(OffsetType value) { return Lookup(kOffsetType, value); }
std::string_view DisplayText(DistributionType value) { return Lookup(kDistributionType, value); }
std::string_view DisplayText(DistParamType value) { return Lookup(kDistParamType, value); }
std::string_view DisplayText(LinkType value) {
  const LinkDescriptor* link = FindLink(value);
  // Link texts come from the link descriptors, and a null from FindLink gives the empty view, like
  // an out-of-range code.
  return link != nullptr ? link->fDisplayName : std::string_view();
}
std::string_view DisplayText(OptimizationMethod value) {
  return Lookup(kOptimizationMethod, value);
}
std::string_view DisplayText(ScaleType value) { return Lookup(kScaleType, value); }
std::string_view DisplayText(AnalysisType value) { return Lookup(kAnalysisType, value); }
std::string_view DisplayText(ChiSquareType value) { return Lookup(kChiSquareType, value); }
std::string_view DisplayText(CovEstimatorType value) { return Lookup(kCovEstimatorType, value); }
std::string_view DisplayText(ConvergenceType value) { return Lookup(kConvergenceType, value); }
std::string_view DisplayText(WorkCorrType value) { return Lookup(kWorkCorrType, value); }
std::string_view DisplayText(CIType value) { return Lookup(kCIType, value); }
std::string_view DisplayText(LogLikeType value) { return Lookup(kLogLikeType, value); }

// The marginal-means enumerations of QVREmmeansEnums.h use the same array lookup.
std::string_view DisplayText(ContrastType value) { return Lookup(kContrastType, value); }
std::string_view DisplayText(PAdjustType value) { return Lookup(kPAdjustType, value); }
std::string_view DisplayText(EmmeansScale value) { return Lookup(kEmmeansScale, value); }
std::string_view DisplayText(StatTestType value) { return Lookup(kStatTestType, value); }

} // namespace QVR
