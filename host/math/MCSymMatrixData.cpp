/*
 * Implements MCSymMatrixData's storage: element access by (row, col) or by packed position,
 * conversion to and from packed vectors and dense Eigen matrices, and changes of order. Every
 * access path ends in the lower triangle. Ref and At swap the pair, and RowColOf only yields row
 * >= col, so a write by any path is seen by every read.
 */
#include "host/math/MCSymMatrixData.h"

#include <algorithm>
#include <cmath>

#include "host/math/MCMV.h"
#include "host/math/MCMemoryShortage.h"

// A failed allocation says which matrix it was for (MCMemoryShortage).
void MCSymMatrixData::SetNRows(int n) {
  try {
    // A negative order is clamped to an empty matrix.
    fMatrix.setZero(std::max(n, 0), std::max(n, 0));
  } catch (const std::bad_alloc&) {
    MCThrowMatrixShortage(n, n);
  }
}

void MCSymMatrixData::Resize(int n) {
  n = std::max(n, 0);
  Eigen::MatrixXd grown;
  try {
    // The new square is filled before fMatrix changes. The old elements reach it only through the
    // copy of the common block, and the swap then hands over the storage.
    grown.setZero(n, n);
  } catch (const std::bad_alloc&) {
    MCThrowMatrixShortage(n, n);
  }
  const int common = std::min(n, GetNRows());
  grown.topLeftCorner(common, common) = fMatrix.topLeftCorner(common, common);
  fMatrix.swap(grown);
}

void MCSymMatrixData::Clear() { fMatrix.setZero(); }

double MCSymMatrixData::GetElem(int row, int col) const {
  return InRange(row, col) ? At(row, col) : MCMV::gMissingValue;
}

bool MCSymMatrixData::SetElem(int row, int col, double value) {
  if (!InRange(row, col)) return false;
  Ref(row, col) = value;
  return true;
}

int MCSymMatrixData::Position(int row, int col) {
  // Either order maps to the lower element: Position(1, 2) and Position(2, 1) are both 2*3/2 + 1 =
  // 4.
  if (row < col) std::swap(row, col);
  return row * (row + 1) / 2 + col;
}

namespace {

// Inverse of Position: the row i with i(i+1)/2 <= position < (i+1)(i+2)/2.
void RowColOf(int position, int& row, int& col) {
  // The square root gives the row only up to rounding, and the two loops correct it in either
  // direction. For position 4: sqrt(33) = 5.74 and (5.74 - 1) / 2 = 2.37, so i = 2 and col = 4 - 3
  // = 1.
  int i = static_cast<int>((std::sqrt(8.0 * position + 1.0) - 1.0) / 2.0);
  while (i * (i + 1) / 2 > position) --i;
  while ((i + 1) * (i + 2) / 2 <= position) ++i;
  row = i;
  col = position - i * (i + 1) / 2;
}

} // namespace

double MCSymMatrixData::GetElemAt(int position) const {
  if (position < 0 || position >= GetNElemsAsVector()) return MCMV::gMissingValue;
  int row = 0;
  int col = 0;
  RowColOf(position, row, col);
  return fMatrix(row, col);
}

bool MCSymMatrixData::SetElemAt(int position, double value) {
  if (position < 0 || position >= GetNElemsAsVector()) return false;
  int row = 0;
  int col = 0;
  RowColOf(position, row, col);
  fMatrix(row, col) = value;
  return true;
}

std::vector<double> MCSymMatrixData::AsVector() const {
  std::vector<double> packed;
  packed.reserve(static_cast<std::size_t>(GetNElemsAsVector()));
  for (int i = 0; i < GetNRows(); ++i) {
    for (int j = 0; j <= i; ++j) packed.push_back(fMatrix(i, j));
  }
  return packed;
}

bool MCSymMatrixData::FromVector(const std::vector<double>& packed) {
  int row = 0;
  int col = 0;
  const int len = static_cast<int>(packed.size());
  if (len == 0) {
    SetNRows(0);
    return true;
  }
  RowColOf(len - 1, row, col);
  // The last position must fall on the diagonal. Six values end at position 5 = (2, 2) and give
  // order 3. Five values end at (2, 1) and are refused with the matrix unchanged.
  if (col != row) return false;
  SetNRows(row + 1);
  std::size_t k = 0;
  for (int i = 0; i <= row; ++i) {
    for (int j = 0; j <= i; ++j) fMatrix(i, j) = packed[k++];
  }
  return true;
}

Eigen::MatrixXd MCSymMatrixData::ToDense() const {
  Eigen::MatrixXd dense = fMatrix.selfadjointView<Eigen::Lower>();
  return dense;
}

bool MCSymMatrixData::FromDense(const Eigen::MatrixXd& dense) {
  if (dense.rows() != dense.cols()) return false;
  fMatrix = dense;
  // Only the lower triangle of a non-symmetric input survives.
  fMatrix.triangularView<Eigen::StrictlyUpper>().setZero();
  return true;
}
