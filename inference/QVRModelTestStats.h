// The results of the effect tests of one analysis type (Type I or Type III):
// per model effect, in effect order, the L matrix actually tested (rows:
// hypotheses, columns: parameters), for each of its rows the 1-based index of
// the parameter column it came from, and the test record. Every effect of the
// model has its entry, a failed or untested one with missing statistics, so
// that effect indices stay aligned with the settings' effects.
#pragma once

#include <cstdint>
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

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  std::vector<QVREffectTestResult> fvEffects;
};
