/*
 * Implements the storage helpers and products of MCSymMatrix. The products read fMatrix only
 * through its lower triangle, via Eigen's self-adjoint views. ReplaceFirstRows, ExpandSym and
 * ComputeAXpY write only that triangle. Shape checks come first and products are formed in
 * temporaries before they are swapped or assigned into the result, so a false return changes
 * nothing.
 */
#include "host/math/MCSymMatrix.h"

#include <limits>

#include "host/math/MCMV.h"

namespace {

Eigen::Map<const Eigen::VectorXd> AsEigen(std::span<const double> v) {
  return {v.data(), static_cast<Eigen::Index>(v.size())};
}

// S x for S given by its lower triangle. Eigen's self-adjoint product kernels
// must not see an empty operand (a parameter-free model gives 0 x 0 matrices),
// so an empty product is formed here as the zero matrix of the right shape.
Eigen::MatrixXd SymTimes(const Eigen::MatrixXd& lower, const Eigen::MatrixXd& x) {
  if (lower.rows() == 0 || x.cols() == 0) return Eigen::MatrixXd::Zero(lower.rows(), x.cols());
  return lower.selfadjointView<Eigen::Lower>() * x;
}

// x S, the transpose of S x'.
Eigen::MatrixXd TimesSym(const Eigen::MatrixXd& x, const Eigen::MatrixXd& lower) {
  return SymTimes(lower, x.transpose()).transpose();
}

} // namespace

bool MCSymMatrix::GetRow(int row, std::vector<double>& values) const {
  if (row < 0 || row >= GetNRows()) return false;
  values.resize(static_cast<std::size_t>(GetNRows()));
  for (int j = 0; j < GetNRows(); ++j) values[static_cast<std::size_t>(j)] = At(row, j);
  return true;
}

void MCSymMatrix::GetDiagonal(std::vector<double>& values) const {
  values.resize(static_cast<std::size_t>(GetNRows()));
  for (int i = 0; i < GetNRows(); ++i) values[static_cast<std::size_t>(i)] = fMatrix(i, i);
}

bool MCSymMatrix::ExtractFirstNRows(int n, MCSymMatrix& result) const {
  if (n < 0 || n > GetNRows()) return false;
  // n = 0 gives a 0 x 0 result. The block is copied out before the swap, so result may be this
  // matrix.
  Eigen::MatrixXd block = fMatrix.topLeftCorner(n, n);
  result.fMatrix.swap(block);
  return true;
}

bool MCSymMatrix::ReplaceFirstRows(const MCSymMatrix& block) {
  const int n = block.GetNRows();
  if (n > GetNRows()) return false;
  // Only the lower triangle and diagonal of the leading n x n block are overwritten; its upper
  // part keeps its old values.
  fMatrix.topLeftCorner(n, n).triangularView<Eigen::Lower>() = block.fMatrix;
  return true;
}

bool MCSymMatrix::ExpandSym(const MCRectMatrix& border, MCSymMatrix& result) const {
  const int n = GetNRows();
  const int m = border.GetNRows();
  if (m > 0 && border.GetNCols() != n) return false;
  // The upper triangle stays zero, and the products read only the lower one, so the result acts as
  // [A B'; B 0]. Example: n = 3, m = 1 gives 4 x 4 with the border in row 3, columns 0..2, and 0
  // at (3, 3).
  Eigen::MatrixXd expanded = Eigen::MatrixXd::Zero(n + m, n + m);
  expanded.topLeftCorner(n, n).triangularView<Eigen::Lower>() = fMatrix;
  if (m > 0) expanded.bottomLeftCorner(m, n) = border.GetStorage();
  result.fMatrix.swap(expanded);
  return true;
}

int MCSymMatrix::ExtractH(int first, int count, const MCBitSet& swept, MCRectMatrix& result,
                          std::vector<int>& columns) const {
  const int n = GetNRows();
  columns.clear();
  // Only swept columns in the clamped range [max(first, 0), min(first + count, n)) are taken.
  // Example: n = 4, first = 1, count = 2, swept = {1, 3} gives columns = {1}, and column 0 of
  // result holds At(1, 0), 1, At(1, 2), 0 for k = 0..3.
  for (int j = std::max(first, 0); j < std::min(first + count, n); ++j) {
    if (swept.IsIn(j)) columns.push_back(j);
  }
  const int m = static_cast<int>(columns.size());
  result.SetNRowsCols(n, m);
  for (int c = 0; c < m; ++c) {
    const int j = columns[static_cast<std::size_t>(c)];
    for (int k = 0; k < n; ++k) {
      double h = 0.0;
      if (k == j) {
        h = 1.0;
      } else if (!swept.IsIn(k)) {
        h = At(j, k);
      }
      result.SetElem(k, c, h);
    }
  }
  return m;
}

void MCSymMatrix::ChangeSign() { fMatrix = -fMatrix; }

void MCSymMatrix::MultiplyByNumber(double factor) { fMatrix *= factor; }

bool MCSymMatrix::ComputeAXpY(double a, const MCSymMatrix& other) {
  if (other.GetNRows() != GetNRows()) return false;
  fMatrix.triangularView<Eigen::Lower>() += a * other.fMatrix;
  return true;
}

double MCSymMatrix::ComputeVSV(std::span<const double> v) const {
  if (static_cast<int>(v.size()) != GetNRows()) return MCMV::gMissingValue;
  // A zero-order matrix returns 0 here, before the self-adjoint kernel, which must not see an
  // empty operand.
  if (v.empty()) return 0.0;
  const auto x = AsEigen(v);
  return x.dot(fMatrix.selfadjointView<Eigen::Lower>() * x);
}

bool MCSymMatrix::ComputeSV(std::span<const double> v, std::vector<double>& result) const {
  if (static_cast<int>(v.size()) != GetNRows()) return false;
  const Eigen::VectorXd product = SymTimes(fMatrix, AsEigen(v));
  result.assign(product.data(), product.data() + product.size());
  return true;
}

bool MCSymMatrix::ComputeGMG(const MCSymMatrix& m, MCSymMatrix& result) const {
  if (m.GetNRows() != GetNRows()) return false;
  const Eigen::MatrixXd g = ToDense();
  // G is taken dense and M enters through its lower triangle; the full n x n product replaces
  // result.
  Eigen::MatrixXd product = g * SymTimes(m.fMatrix, g);
  result.fMatrix.swap(product);
  return true;
}

bool MCSymMatrix::ComputeSandwich(const MCSymMatrix& m, MCSymMatrix& result) const {
  if (!ComputeGMG(m, result)) return false;
  // The threshold grows with the order: for order 10 it is 10 ε, about 2.2e-15.
  result.ZeroOutRowsForSmallDiag(GetNRows() * std::numeric_limits<double>::epsilon());
  return true;
}

bool MCSymMatrix::ComputeRS(const MCRectMatrix& r, MCRectMatrix& result) const {
  if (r.GetNCols() != GetNRows()) return false;
  result.FromDense(TimesSym(r.GetStorage(), fMatrix));
  return true;
}

bool MCSymMatrix::ComputeSS(const MCSymMatrix& t, MCRectMatrix& result) const {
  if (t.GetNRows() != GetNRows()) return false;
  result.FromDense(SymTimes(fMatrix, t.ToDense()));
  return true;
}

bool MCSymMatrix::ComputeRSRTrans(const MCRectMatrix& r, MCSymMatrix& result) const {
  if (r.GetNCols() != GetNRows()) return false;
  // R S is formed as (S R')', so that S is read only through its lower triangle, and is then
  // multiplied by R'.
  const Eigen::MatrixXd rs = TimesSym(r.GetStorage(), fMatrix);
  Eigen::MatrixXd product = rs * r.GetStorage().transpose();
  result.fMatrix.swap(product);
  return true;
}

bool MCSymMatrix::ComputeRTransSR(const MCRectMatrix& r, MCSymMatrix& result) const {
  if (r.GetNRows() != GetNRows()) return false;
  const Eigen::MatrixXd sr = SymTimes(fMatrix, r.GetStorage());
  Eigen::MatrixXd product = r.GetStorage().transpose() * sr;
  result.fMatrix.swap(product);
  return true;
}

void MCSymMatrix::ComputeRByRTrans(const MCRectMatrix& r) {
  fMatrix = r.GetStorage() * r.GetStorage().transpose();
}

void MCSymMatrix::ComputeRTransByR(const MCRectMatrix& r) {
  fMatrix = r.GetStorage().transpose() * r.GetStorage();
}
