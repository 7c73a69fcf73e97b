// The casewise statistics of one fitted group that its figures draw, taken
// case by case from the scoring pass: the residual against the linear
// predictor for every case, and for a model of independent cases the
// leverage, the standardized Pearson residual and Cook's distance. Up to
// KVLPlotStats::kCaseLimit cases the influence statistics are kept case by
// case; past it only their points (for the density) and the cases of the
// largest Cook's distances, so that a large group holds 32 bytes a case.
#pragma once

#include <vector>

#include "frontend/plots/KVLPlotStats.h"

class KVLPlotCases {
 public:
  // The cases labelled in an influence plot: the largest Cook's distances.
  static constexpr std::size_t kNLabelled = 5;
  static constexpr std::size_t kNLabelledBinned = 10;

  // A case; a missing (system-missing or non-finite) value leaves the case out of the
  // figures that need it.
  void Add(long long caseNumber, double eta, double residual, double leverage, double stdPearson, double cook);

  // (η, r) of the cases with both.
  const std::vector<KVLPlotStats::Point>& GetResiduals() const { return fvResiduals; }
  // The influence cases while there are at most kCaseLimit of them.
  bool IsInfluenceBinned() const { return fbBinned; }
  const std::vector<KVLPlotStats::InfluenceCase>& GetInfluence() const { return fvInfluence; }
  // (h, r_SP) of every influence case once binned.
  const std::vector<KVLPlotStats::Point>& GetInfluencePoints() const { return fvInfluencePoints; }
  long long GetNInfluence() const { return fNInfluence; }
  // The cases of the largest Cook's distances, largest first.
  const std::vector<KVLPlotStats::InfluenceCase>& GetTopCook() const { return fTop.Get(); }

 private:
  std::vector<KVLPlotStats::Point> fvResiduals;
  std::vector<KVLPlotStats::InfluenceCase> fvInfluence;
  std::vector<KVLPlotStats::Point> fvInfluencePoints;
  long long fNInfluence = 0;
  bool fbBinned = false;
  KVLPlotStats::TopCook fTop{kNLabelledBinned};
};
