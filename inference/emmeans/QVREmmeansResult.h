// The result of one marginal-means request: the request as it was computed
// (every covariate of the model with the value it is held at, the metric
// used), its status and warnings, the cells with their means and the L matrix
// that gives their linear predictors, and, when the request compares the
// levels of a factor, one block of contrasts per combination of the other
// factors of the request.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/settings/QVREmmeansSpec.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCRectMatrix.h"
#include "inference/QVRTestStats.h"
#include "inference/emmeans/QVREmmeansStats.h"

namespace MCComponentDisplay {
class DisplayContext;
}

// The contrasts of the compared factor within one combination of the other
// factors of the request.
struct QVREmmeansBlock {
  // Per factor of the request: the block's category, −1 at the compared factor.
  std::vector<int32_t> fvCategories;
  // The compared factor's categories that have a cell in this block, in
  // category order, and the index of each one's cell in the result.
  std::vector<int32_t> fvLevels;
  std::vector<int32_t> fvCells;
  // Simple contrast: the category the others are compared with, and whether
  // the requested reference has no cell in this block (the last level then
  // stands in for it).
  int32_t fReferenceCategory = -1;
  bool fbReferenceAbsent = false;
  // The contrast coefficients over fvLevels, one row per contrast, and the
  // same rows over the model parameters (C · L).
  MCRectMatrix fContrast;
  MCRectMatrix fLMatrix;
  // Pairwise contrasts: the categories (I, J) of each row, I − J.
  std::vector<std::pair<int32_t, int32_t>> fvPairs;
  // One test per row (estimate, standard error, Wald chi-square, p-value,
  // adjusted p-value, limits) and the Wald test of all rows together.
  std::vector<QVRTestStats> fvTests;
  QVRTestStats fOverall;
};

struct QVREmmeansResult {
  int32_t fIndex = -1;                  // the request's position in the settings
  QVR::QVRStatus fStatus;               // an error: no cells and no contrasts
  QVR::QVRWarningList fvWarnings;       // this request's warnings
  QVR::QVREmmeansSpec fSpec;            // as computed
  double fConfidenceLevel = MCMV::gMissingValue;  // of every interval, a fraction
  bool fbCompleteDesign = true;         // every cell of the model's factors was observed
  std::vector<QVREmmeansStats> fvCells;
  MCRectMatrix fLMatrix;                // one row per cell, one column per parameter
  int32_t fCompareSlot = -1;            // the compared factor's position among fSpec.fvFactors
  std::vector<QVREmmeansBlock> fvBlocks;

  void Display(const MCComponentDisplay::DisplayContext& display) const;
};
