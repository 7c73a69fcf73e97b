/*
 * Accumulates the partial sums of one likelihood pass per chunk. Reset sizes and zeroes them, the
 * add methods in the header fill them record by record, and Combine folds each chunk's sums into
 * one. MapToDesign then takes the result from the m compact positions back to the design matrix's
 * coordinates.
 */
#include "engine/passes/QVRLikelihoodSums.h"

#include <algorithm>

#include "host/math/MCMV.h"

// The extra row gets m entries only when log φ or log k is estimated; otherwise it is empty, so
// Clear, Combine and MapToDesign skip it. Clear then zeroes everything.
void QVRLikelihoodSums::Reset(int32_t m, bool extra) {
  fbExtra = extra;
  fvGradient.resize(static_cast<size_t>(m));
  fHessian.Reset(m);
  fvExtraRow.resize(extra ? static_cast<size_t>(m) : 0u);
  Clear();
}

double* QVRLikelihoodSums::MapToDesign(const QVRAccumulationMap& map, const std::vector<int32_t>& positions) {
  // The rank-one updates fill only the lower triangle, so the matrix is made full before the
  // congruence uses both triangles.
  double* h = fHessian.Symmetrize();
  map.ApplyTransposed(positions, fvGradient.data());
  map.ApplyCongruence(positions, h);
  if (fbExtra) map.ApplyTransposed(positions, fvExtraRow.data());
  return h;
}

void QVRLikelihoodSums::Clear() {
  std::fill(fvGradient.begin(), fvGradient.end(), 0.0);
  fHessian.Clear();
  std::fill(fvExtraRow.begin(), fvExtraRow.end(), 0.0);
  fExtraGradient = 0.0;
  fExtraDiagonal = 0.0;
  fKernel = 0.0;
  fNonKernel = 0.0;
  fNValid = 0;
  fNBad = 0;
  fSeparation = QVRSeparationStats();
}

void QVRLikelihoodSums::Combine(const QVRLikelihoodSums& other) {
  for (size_t i = 0; i < fvGradient.size(); ++i) fvGradient[i] += other.fvGradient[i];
  fHessian.Combine(other.fHessian);
  for (size_t i = 0; i < fvExtraRow.size(); ++i) fvExtraRow[i] += other.fvExtraRow[i];
  fExtraGradient += other.fExtraGradient;
  fExtraDiagonal += other.fExtraDiagonal;
  fKernel += other.fKernel;
  // One missing chunk makes the whole non-kernel sum missing: 2.5 combined with missing gives
  // missing, never 2.5.
  fNonKernel = MCMV::IsMissing(fNonKernel) || MCMV::IsMissing(other.fNonKernel) ? MCMV::gMissingValue
                                                                                : fNonKernel + other.fNonKernel;
  fNValid += other.fNValid;
  fNBad += other.fNBad;
  const QVRSeparationStats& s = other.fSeparation;
  // The separation statistics are extremes, not sums, so chunks merge by min and max, and merge
  // order does not matter.
  fSeparation.fMinObsProb = std::min(fSeparation.fMinObsProb, s.fMinObsProb);
  fSeparation.fMaxObsProb = std::max(fSeparation.fMaxObsProb, s.fMaxObsProb);
  fSeparation.fMinBoundary = std::min(fSeparation.fMinBoundary, s.fMinBoundary);
}
