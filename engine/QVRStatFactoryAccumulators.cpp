/*
 * Builds a compact numbering of the active parameters and moves the compact gradient and Hessian
 * sums back to the full parameter numbering. QVRActiveSet::Build runs first and records, for each
 * kept parameter in increasing order, its full index and the row position it reads. Reset sizes
 * both accumulators to the same count m, records then add into compact coordinates, and Finish
 * scatters the sums through that same active set. Build, Reset and Finish must therefore agree on
 * m and p.
 */
#include "engine/QVRStatFactoryAccumulators.h"

#include "engine/QVRDesignMatrix.h"

void QVRActiveSet::Build(const QVRDesignMatrix& designMatrix, const MCBitSet* nonRedundant) {
  fParamSize = designMatrix.GetParamSize();
  fvParams.clear();
  fvRowPos.clear();
  // A null pointer and an empty bit set both mean every parameter is active; otherwise parameter j
  // is kept only when the set contains it.
  const bool all = nonRedundant == nullptr || nonRedundant->Size() == 0;
  // Thresholds exist only for the multinomial; elsewhere T = 0. Example: with T = 2, parameters 0
  // and 1 read position −1 and parameter 3 reads row position 3 − 2 + 1 = 2.
  const int32_t nThresholds = designMatrix.IsMultinomial() ? designMatrix.GetNThresholds() : 0;
  for (int32_t j = 0; j < fParamSize; ++j) {
    if (!all && !nonRedundant->IsIn(j)) continue;
    fvParams.push_back(j);
    // Ordinary rows are indexed by parameter; a multinomial row has its
    // threshold slot at 0 and parameter j ≥ T at row position j − T + 1.
    fvRowPos.push_back(designMatrix.IsMultinomial() ? (j < nThresholds ? -1 : j - nThresholds + 1) : j);
  }
}

void QVRGradientVector::Reset(int32_t p, int32_t m, double phi, bool extra) {
  fPhi = phi;
  fbExtra = extra;
  fExtra = 0.0;
  fvCompact.assign(static_cast<size_t>(m), 0.0);
  fvGradient.assign(static_cast<size_t>(p), 0.0);
}

void QVRGradientVector::Finish(const QVRActiveSet& active) {
  // The full vector is rebuilt from zero on each call, so parameters outside the active set read
  // 0; fvCompact must hold at least active.Size() values.
  fvGradient.assign(static_cast<size_t>(active.GetParamSize()), 0.0);
  for (int32_t i = 0; i < active.Size(); ++i) fvGradient[active.GetParam(i)] = fvCompact[i];
}

std::vector<double> QVRGradientVector::GetFullGradient() const {
  std::vector<double> full = fvGradient;
  if (fbExtra) full.push_back(fExtra);
  return full;
}

void QVRHessianMatrix::Reset(int32_t p, int32_t m, double phi, bool extra, const Flags& flags) {
  fPhi = phi;
  fbExtra = extra;
  fFlags = flags;
  fCompact.setZero(m, m);
  // The compact extra column has m entries only with an extra parameter, so AddExtra loops over
  // nothing otherwise.
  fvExtraCompact.assign(extra ? static_cast<size_t>(m) : 0u, 0.0);
  fExtraDiagonal = 0.0;
  fHessian.SetNRows(p);
  fvExtraRow.clear();
}

void QVRHessianMatrix::Finish(const QVRActiveSet& active) {
  const int32_t p = active.GetParamSize();
  const int32_t m = active.Size();
  fHessian.SetNRows(p);
  for (int32_t k = 0; k < m; ++k)
    for (int32_t i = k; i < m; ++i) fHessian.SetElem(active.GetParam(i), active.GetParam(k), fCompact(i, k));
  fvExtraRow.clear();
  if (fbExtra) {
    fvExtraRow.assign(static_cast<size_t>(p) + 1, 0.0);
    for (int32_t i = 0; i < m; ++i) fvExtraRow[active.GetParam(i)] = fvExtraCompact[i];
    // The last slot, index p, holds the extra diagonal, so the row has p + 1 values.
    fvExtraRow[p] = fExtraDiagonal;
  }
}

MCSymMatrix QVRHessianMatrix::GetFullHessian() const {
  const int32_t p = fHessian.GetNRows();
  // Without an extra parameter, or when the extra row does not have p + 1 values (Finish not yet
  // run with it), the p-order matrix is returned as it is.
  if (!fbExtra || fvExtraRow.size() != static_cast<size_t>(p) + 1) return fHessian;
  MCSymMatrix full(p + 1);
  for (int32_t i = 0; i < p; ++i)
    for (int32_t k = 0; k <= i; ++k) full.SetElem(i, k, fHessian.GetElem(i, k));
  // Row p is the extra row, and its element p is the extra diagonal.
  for (int32_t k = 0; k <= p; ++k) full.SetElem(p, k, fvExtraRow[k]);
  return full;
}
