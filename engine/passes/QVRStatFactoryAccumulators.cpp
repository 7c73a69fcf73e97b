/*
 * Holds the totals of one likelihood pass in the full parameter numbering. QVRActiveSet lists the
 * parameter positions a pass accumulates. Reset sizes a gradient or Hessian for p parameters.
 * Finish then scatters the compact per-position totals into it. GetFullGradient and GetFullHessian
 * append the extra log φ or log k coordinate when there is one.
 */
#include "engine/passes/QVRStatFactoryAccumulators.h"

#include "engine/design/QVRDesignMatrix.h"

void QVRActiveSet::Build(const QVRDesignMatrix& designMatrix, const MCBitSet* nonRedundant) {
  fParamSize = designMatrix.GetParamSize();
  fvParams.clear();
  // An empty bit set counts as no selection, the same as null. For p = 4 and bits {1, 3} the list
  // becomes {1, 3}, and ascending j keeps it increasing.
  const bool all = nonRedundant == nullptr || nonRedundant->Size() == 0;
  for (int32_t j = 0; j < fParamSize; ++j) {
    if (all || nonRedundant->IsIn(j)) fvParams.push_back(j);
  }
}

void QVRGradientVector::Reset(int32_t p, double phi, bool extra) {
  fPhi = phi;
  fbExtra = extra;
  fExtra = 0.0;
  fvGradient.assign(static_cast<size_t>(p), 0.0);
}

void QVRGradientVector::Finish(const std::vector<int32_t>& positions, const std::vector<char>& keep,
                               const double* compact, double extra) {
  for (size_t i = 0; i < positions.size(); ++i) {
    // Example: positions {0, 2, 5}, keep {1, 0, 1} and compact {a, b, c} set elements 0 and 5 to a
    // and c, and leave element 2 as Reset left it.
    if (keep[i]) fvGradient[positions[i]] = compact[i];
  }
  fExtra = extra;
}

std::vector<double> QVRGradientVector::GetFullGradient() const {
  std::vector<double> full = fvGradient;
  if (fbExtra) full.push_back(fExtra);
  return full;
}

void QVRHessianMatrix::Reset(int32_t p, double phi, bool extra, const Flags& flags) {
  fPhi = phi;
  fbExtra = extra;
  fFlags = flags;
  fHessian.SetNRows(p);
  fvExtraRow.clear();
}

void QVRHessianMatrix::Finish(const std::vector<int32_t>& positions, const std::vector<char>& keep,
                              const double* compact, const double* extraRow, double extraDiagonal) {
  const size_t m = positions.size();
  const int32_t p = fHessian.GetNRows();
  for (size_t k = 0; k < m; ++k) {
    if (!keep[k]) continue;
    for (size_t i = k; i < m; ++i) {
      // compact is column-major, so (i, k) sits at k·m + i, and only i ≥ k is read, which is the
      // lower triangle. With m = 3, k = 0 and i = 2, compact[2] goes to (positions[2],
      // positions[0]).
      if (keep[i]) fHessian.SetElem(positions[i], positions[k], compact[k * m + i]);
    }
  }
  fvExtraRow.clear();
  if (fbExtra) {
    // Element p, one past the last parameter, holds the corner, and positions that are not kept
    // stay 0.
    fvExtraRow.assign(static_cast<size_t>(p) + 1, 0.0);
    for (size_t i = 0; i < m; ++i) {
      if (keep[i]) fvExtraRow[positions[i]] = extraRow[i];
    }
    fvExtraRow[p] = extraDiagonal;
  }
}

MCSymMatrix QVRHessianMatrix::GetFullHessian() const {
  const int32_t p = fHessian.GetNRows();
  // Reset clears the extra row and only Finish with an extra coordinate sizes it p + 1, so between
  // Reset and Finish the p-order matrix is returned.
  if (!fbExtra || fvExtraRow.size() != static_cast<size_t>(p) + 1) return fHessian;
  MCSymMatrix full(p + 1);
  for (int32_t i = 0; i < p; ++i)
    for (int32_t k = 0; k <= i; ++k) full.SetElem(i, k, fHessian.GetElem(i, k));
  // k runs to p inclusive, so the last row also carries the corner element.
  for (int32_t k = 0; k <= p; ++k) full.SetElem(p, k, fvExtraRow[k]);
  return full;
}
