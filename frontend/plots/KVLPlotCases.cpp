/*
 * Collects per-case plot data: an eta–residual point when both values are usable, and an influence
 * case when leverage, standardized Pearson residual and Cook's distance all are. Every influence
 * case goes to fTop. Full records are kept only up to kCaseLimit; past that, only leverage–Pearson
 * points are stored.
 */
#include "frontend/plots/KVLPlotCases.h"

#include <cmath>

#include "host/math/MCMV.h"

namespace {

bool Usable(double value) { return !MCMV::IsMissing(value) && std::isfinite(value); }

} // namespace

void KVLPlotCases::Add(long long caseNumber, double eta, double residual, double leverage, double stdPearson,
                       double cook) {
  if (Usable(eta) && Usable(residual)) fvResiduals.push_back({eta, residual});
  if (!Usable(leverage) || !Usable(stdPearson) || !Usable(cook)) return;
  const KVLPlotStats::InfluenceCase c{caseNumber, leverage, stdPearson, cook};
  ++fNInfluence;
  fTop.Add(c);
  // The case that would exceed kCaseLimit switches to binned mode for good, converting the stored
  // records to points and releasing their memory.
  if (!fbBinned && fvInfluence.size() < KVLPlotStats::kCaseLimit) {
    fvInfluence.push_back(c);
    return;
  }
  if (!fbBinned) {
    fbBinned = true;
    fvInfluencePoints.reserve(2 * KVLPlotStats::kCaseLimit);
    for (const KVLPlotStats::InfluenceCase& k : fvInfluence) fvInfluencePoints.push_back({k.fLeverage, k.fStdPearson});
    fvInfluence.clear();
    fvInfluence.shrink_to_fit();
  }
  fvInfluencePoints.push_back({leverage, stdPearson});
}
