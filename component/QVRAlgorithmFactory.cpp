/*
 * Picks the model component for valid settings: an ordinary model gets a plain fit, and a
 * repeated-measures model gets a GEE component that holds an inner ordinary model only when
 * NeedsInnerModel asks for one.
 */
#include "component/QVRAlgorithmFactory.h"

#include "engine/settings/QVRSettings.h"
#include "component/GEEAlgorithm.h"
#include "component/QVRAlgorithm.h"

bool NeedsInnerModel(const QVR::QVRSettings& settings, bool initialValuesSupplied) {
  if (settings.GetMaxIter() != 0) return true;
  // For example, fMaxIter = 0 with no supplied or stored initial values gives no inner model,
  // whatever tests were asked for.
  if (!initialValuesSupplied && settings.GetInitParams().empty()) return false;
  if (settings.GetChiSquareType() != QVR::ChiSquareType::LikelihoodRatio) return false;
  return settings.GetAnalysisType() != QVR::AnalysisType::None;
}

std::unique_ptr<IQVRAlgorithm> CreateAlgorithm(const QVR::QVRSettings& settings, bool initialValuesSupplied) {
  if (!settings.IsValid()) return nullptr;
  if (settings.IsQVRM()) return std::make_unique<QVRAlgorithm>(&settings);
  std::unique_ptr<QVRAlgorithm> inner;
  if (NeedsInnerModel(settings, initialValuesSupplied)) inner = std::make_unique<QVRAlgorithm>(&settings);
  return std::make_unique<GEEAlgorithm>(&settings, std::move(inner));
}
