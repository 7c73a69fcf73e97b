// The results of the effect tests of one analysis type (Type I or Type III):
// per model effect, in effect order, the L matrix actually tested (rows:
// hypotheses, columns: parameters), for each of its rows the 1-based index of
// the parameter column it came from, and the test record. Every effect of the
// model has its entry, a failed or untested one with missing statistics, so
// that effect indices stay aligned with the settings' effects.
//
// The constant term (the intercept, or the thresholds of the ordinal
// multinomial) is tested as an effect without factors or covariates, which
// every effect contains. Its result is kept apart from the effects' (so that
// effect i is still entry i); a model without a constant term has none.
// Tables list the terms as GetTerms gives them: the constant first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/math/MCRectMatrix.h"
#include "inference/QVRTestStats.h"

namespace MCComponentDisplay {
class DisplayContext;
}

struct QVREffectTestResult {
  MCRectMatrix fL;                 // "L matrix for this effect"
  std::vector<int32_t> fvRowIndices;  // "Vector of row indices for this effect"
  QVRTestStats fStats;             // "Test statistics for this effect"
};

class QVRModelTestStats {
 public:
  void Add(QVREffectTestResult result) { fvEffects.push_back(std::move(result)); }
  int32_t GetNEffects() const { return static_cast<int32_t>(fvEffects.size()); }
  const QVREffectTestResult& GetEffect(int32_t i) const { return fvEffects[static_cast<size_t>(i)]; }
  const MCRectMatrix& GetLMatrix(int32_t i) const { return GetEffect(i).fL; }
  const std::vector<int32_t>& GetRowIndices(int32_t i) const { return GetEffect(i).fvRowIndices; }
  const QVRTestStats& GetTestStats(int32_t i) const { return GetEffect(i).fStats; }

  void SetConstant(QVREffectTestResult result) { fConstant = std::move(result); }
  // The test of the intercept (the thresholds); null when there is none.
  const QVREffectTestResult* GetConstant() const { return fConstant ? &*fConstant : nullptr; }
  // The constant's result (when there is one), then every effect's.
  std::vector<const QVREffectTestResult*> GetTerms() const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  std::optional<QVREffectTestResult> fConstant;
  std::vector<QVREffectTestResult> fvEffects;
};
