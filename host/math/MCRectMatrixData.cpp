/*
 * Holds the shape and elements of a row-major dense matrix. Sizes are clamped at 0, and element or
 * row access outside the matrix returns the missing value, false or an empty span. An allocation
 * failure is passed to MCThrowMatrixShortage with the requested shape.
 */
#include "host/math/MCRectMatrixData.h"

#include <algorithm>

#include "host/math/MCMV.h"
#include "host/math/MCMemoryShortage.h"

// A failed allocation says which matrix it was for (MCMemoryShortage).
void MCRectMatrixData::SetNRowsCols(int nRows, int nCols) {
  try {
    fMatrix.setZero(std::max(nRows, 0), std::max(nCols, 0));
  } catch (const std::bad_alloc&) {
    MCThrowMatrixShortage(nRows, nCols);
  }
}

void MCRectMatrixData::Resize(int nRows, int nCols) {
  nRows = std::max(nRows, 0);
  nCols = std::max(nCols, 0);
  Storage grown;
  try {
    grown.setZero(nRows, nCols);
  } catch (const std::bad_alloc&) {
    MCThrowMatrixShortage(nRows, nCols);
  }
  // Only the common leading block is copied. Resizing 3 x 4 to 2 x 6 keeps rows 0..1, columns
  // 0..3, and columns 4..5 are 0.
  const int r = std::min(nRows, GetNRows());
  const int c = std::min(nCols, GetNCols());
  grown.topLeftCorner(r, c) = fMatrix.topLeftCorner(r, c);
  fMatrix.swap(grown);
}

void MCRectMatrixData::Clear() { fMatrix.setZero(); }

double MCRectMatrixData::GetElem(int row, int col) const {
  if (row < 0 || col < 0 || row >= GetNRows() || col >= GetNCols()) return MCMV::gMissingValue;
  return fMatrix(row, col);
}

bool MCRectMatrixData::SetElem(int row, int col, double value) {
  if (row < 0 || col < 0 || row >= GetNRows() || col >= GetNCols()) return false;
  fMatrix(row, col) = value;
  return true;
}

std::span<const double> MCRectMatrixData::GetRow(int row) const {
  if (row < 0 || row >= GetNRows()) return {};
  // In row-major storage, row i starts i * cols values in: row 2 of a 5-column matrix starts at
  // offset 10.
  return {fMatrix.data() + static_cast<std::ptrdiff_t>(row) * fMatrix.cols(),
          static_cast<std::size_t>(fMatrix.cols())};
}

std::span<double> MCRectMatrixData::GetRow(int row) {
  if (row < 0 || row >= GetNRows()) return {};
  return {fMatrix.data() + static_cast<std::ptrdiff_t>(row) * fMatrix.cols(),
          static_cast<std::size_t>(fMatrix.cols())};
}

bool MCRectMatrixData::GetRow(int row, std::vector<double>& values) const {
  if (row < 0 || row >= GetNRows()) return false;
  const std::span<const double> r = GetRow(row);
  values.assign(r.begin(), r.end());
  return true;
}
