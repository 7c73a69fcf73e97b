// Display texts of the component's enumeration codes. They name a code in
// developer displays and are the keys that the front end translates. A value
// outside the enumeration's codes has the empty text.
#pragma once

#include <string_view>

#include "engine/settings/QVREmmeansEnums.h"
#include "engine/settings/QVREnums.h"

namespace QVR {

std::string_view DisplayText(ModelType value);
std::string_view DisplayText(DependentType value);
std::string_view DisplayText(OffsetType value);
std::string_view DisplayText(DistributionType value);
std::string_view DisplayText(DistParamType value);
std::string_view DisplayText(LinkType value);
std::string_view DisplayText(OptimizationMethod value);
std::string_view DisplayText(ScaleType value);
std::string_view DisplayText(AnalysisType value);
std::string_view DisplayText(ChiSquareType value);
std::string_view DisplayText(CovEstimatorType value);
std::string_view DisplayText(ConvergenceType value);
std::string_view DisplayText(WorkCorrType value);
std::string_view DisplayText(CIType value);
std::string_view DisplayText(LogLikeType value);

std::string_view DisplayText(ContrastType value);
std::string_view DisplayText(PAdjustType value);
std::string_view DisplayText(EmmeansScale value);
std::string_view DisplayText(StatTestType value);

} // namespace QVR
