// What only a repeated-measures model reports (IQVRAlgorithm::GetGEEResults):
// the labels of the positions, the correlated-data counts, the working
// correlation matrix and the quasi-likelihood criteria. Every double starts
// missing.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

struct GEEResults {
  // The within-subject value combinations (category codes, one per
  // within-subject variable) in position order; empty without
  // within-subject variables.
  std::vector<std::vector<int32_t>> fvCombinations;
  int32_t fNSubjects = 0;
  int32_t fMinClusterSize = 0;
  int32_t fMaxClusterSize = 0;
  // t, and the order of the working correlation (t, or J′·t for the ordinal
  // multinomial, J′ = fNCategoriesPerPosition).
  int32_t fNPositions = 0;
  int32_t fNCategoriesPerPosition = 1;
  int32_t fCorrelationDimension = 0;
  // R at the estimates, and whether it had to be made positive definite.
  MCSymMatrix fWorkingCorrelation;
  bool fbRidgeAdded = false;
  // Order t: 1 at (j, k) when the correlation of positions j and k could
  // not be estimated (no subject has measurements at both, or at their lag)
  // and was taken as 0; and whether the structure estimates correlations
  // but none could be (R is then the identity).
  MCSymMatrix fUnestimated;
  bool fbNoneEstimated = false;
  double fQBetaI = MCMV::gMissingValue;
  double fQIC = MCMV::gMissingValue;
  double fQICC = MCMV::gMissingValue;
};
