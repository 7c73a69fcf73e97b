#include "inference/QVRAlgorithmFactory.h"

#include "engine/QVRSettings.h"
#include "inference/QVRAlgorithm.h"

bool NeedsInnerModel(const QVR::QVRSettings& settings, bool initialValuesSupplied) {
  if (settings.GetMaxIter() != 0) return true;
  if (!initialValuesSupplied && settings.GetInitParams().empty()) return false;
  if (settings.GetChiSquareType() != QVR::ChiSquareType::LikelihoodRatio) return false;
  return settings.GetAnalysisType() != QVR::AnalysisType::None;
}

std::unique_ptr<IQVRAlgorithm> CreateAlgorithm(const QVR::QVRSettings& settings, bool /*initialValuesSupplied*/) {
  if (!settings.IsValid()) return nullptr;
  if (settings.IsQVRM()) return std::make_unique<QVRAlgorithm>(&settings);
  // Repeated measures: the GEE component (with an inner QVRAlgorithm when
  // NeedsInnerModel says so) lives in gee/, above this library; until it
  // exists there is no component for such settings.
  return nullptr;
}
