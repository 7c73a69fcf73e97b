// A dense rows x columns matrix with the operations used to build contrast
// (L) matrices and reduce them to full row rank. Functions returning bool
// return false, and change nothing, on a shape mismatch or an index outside
// the matrix.
#pragma once

#include <span>
#include <vector>

#include "host/math/MCBitSet.h"
#include "host/math/MCRectMatrixData.h"

class MCRectMatrix : public MCRectMatrixData {
 public:
  using MCRectMatrixData::MCRectMatrixData;

  // Appends a row (or column). An empty 0 x 0 matrix takes its width (height)
  // from the first row (column); otherwise the length must match.
  bool AddRow(std::span<const double> values);
  bool AddColumn(std::span<const double> values);
  // Removes one row.
  bool RemoveRow(int row);

  // Column `col` into `values` (replacing its contents).
  bool CopyColToVec(int col, std::vector<double>& values) const;
  // Column `col` of this matrix into row `destRow` of `dest`; needs
  // this->GetNRows() == dest.GetNCols().
  bool CopyColToRow(int col, MCRectMatrix& dest, int destRow) const;
  // This matrix becomes the listed rows of `source`, in the listed order.
  bool CopyRows(const MCRectMatrix& source, std::span<const int> rows);

  // Inserts n >= 0 zero columns before column `at` (0 <= at <= columns): the
  // columns from `at` on move n places to the right.
  bool ShiftColumns(int n, int at = 0);

  // In place: rows become columns.
  void Transpose();

  // result = R v (length rows); needs |v| = columns.
  bool ComputeRV(std::span<const double> v, std::vector<double>& result) const;
  // result = v'R (length columns); needs |v| = rows.
  bool ComputeVR(std::span<const double> v, std::vector<double>& result) const;
  // result = this * other.
  bool ComputeMatrixProduct(const MCRectMatrix& other, MCRectMatrix& result) const;
  // result = this * other'.
  bool ComputeProductMatrixTrans(const MCRectMatrix& other, MCRectMatrix& result) const;

  // Column j multiplied by factors[j] (RowScale: row i by factors[i]).
  bool ColScale(std::span<const double> factors);
  bool RowScale(std::span<const double> factors);

  // Every element with |x| < tol becomes exactly 0.
  void ColClean(double tol);
  // Every element within tol of +1 (of -1) becomes exactly +1 (-1), so that
  // coefficients produced by elimination print as the integers they are.
  void CheckForOnes(double tol);

  // True when every element of the row has |x| <= tol (false outside).
  bool IsRowZero(int row, double tol = 0.0) const;
  // True when exactly one element of the row has |x| > tol; its column is
  // written to `position`.
  bool IsRowZeroButOne(int row, int& position, double tol = 0.0) const;
  // The first earlier row r < row of which `row` is a nonzero multiple
  // (row = c * r, |row - c r| <= tol * |row| in the Euclidean norm), or -1.
  // Zero rows are multiples of nothing. `factor` receives c when given.
  int IsERowMultipleOfAnother(int row, double tol = 1e-10, double* factor = nullptr) const;

  // ---- Reduction to full rank (modified Gram-Schmidt with one
  // re-orthogonalisation; a vector is dependent when its squared residual is
  // at most tol times its squared norm, the same relative pivot test as
  // CholInverse applies to the diagonal of L L').

  // Keeps a maximal set of linearly independent rows, scanning rows in order
  // (a row is kept unless it depends on the rows kept before it). The matrix
  // becomes those rows; their original indices go to `keptRows`. Returns the
  // rank. Zero rows are never kept. The test is made on the columns scaled
  // to a largest magnitude of 1, so that the decision does not depend on
  // the units of the columns.
  int ExtractFullRank(double tol, std::vector<int>& keptRows);

  // Scans the columns in order and clears in `nonRedundantCols` (resized to
  // the number of columns; positions already false stay false) every column
  // that depends on the columns kept before it or is zero. Returns the
  // number of independent columns.
  int CheckAddColRedundancies(double tol, MCBitSet& nonRedundantCols) const;

  // Replaces every row by its residual after orthogonal projection on the row
  // space of `basis` (same number of columns). Rows whose residual vanishes
  // (squared residual <= tol * squared norm of the row) are removed; the
  // original indices of the rows that remain go to `keptRows`. Returns their
  // number, or -1 on a shape mismatch.
  int ResidOfOrthProjection(const MCRectMatrix& basis, double tol, std::vector<int>& keptRows);

  // Eliminates column `col` by pivoting: the row with the largest |x| in that
  // column (when above tol) is the pivot; a multiple of it is subtracted from
  // every other row so that their entries in `col` become 0, and the pivot
  // row is removed. `pivotRow` receives its index before removal (-1 when no
  // entry exceeds tol, in which case the column is merely cleaned: entries
  // with |x| <= tol become 0). False only for a column outside the matrix.
  bool ZeroOutPivotRow(int col, double tol, int& pivotRow);
};
