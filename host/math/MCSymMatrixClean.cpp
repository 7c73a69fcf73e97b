// Element clean-up of symmetric matrices: small values to zero, correlations
// kept inside (-1, 1).
#include <cmath>

#include "host/math/MCSymMatrix.h"

int MCSymMatrix::AdjustOffDiagCorr(double tol) {
  int changed = 0;
  for (int j = 0; j < GetNRows(); ++j) {
    for (int i = j + 1; i < GetNRows(); ++i) {
      double& x = fMatrix(i, j);
      if (x >= 1.0) {
        x = 1.0 - tol;
        ++changed;
      } else if (x <= -1.0) {
        x = tol - 1.0;
        ++changed;
      }
    }
  }
  return changed;
}

void MCSymMatrix::ZeroOutAllSmall(double tol) {
  for (int j = 0; j < GetNRows(); ++j) {
    for (int i = j; i < GetNRows(); ++i) {
      if (std::fabs(fMatrix(i, j)) < tol) fMatrix(i, j) = 0.0;
    }
  }
}

void MCSymMatrix::ZeroOutNonDiag(double tol) {
  for (int j = 0; j < GetNRows(); ++j) {
    const double ajj = std::fabs(fMatrix(j, j));
    for (int i = j + 1; i < GetNRows(); ++i) {
      // √|a_ii|·√|a_jj| rather than √(|a_ii a_jj|): the product of two
      // diagonal elements can leave the range of a double when they cannot.
      const double scale = std::sqrt(std::fabs(fMatrix(i, i))) * std::sqrt(ajj);
      if (std::fabs(fMatrix(i, j)) < tol * scale) fMatrix(i, j) = 0.0;
    }
  }
}

int MCSymMatrix::ZeroOutRowsForSmallDiag(double tol) {
  int zeroed = 0;
  const int n = GetNRows();
  for (int k = 0; k < n; ++k) {
    if (!(std::fabs(fMatrix(k, k)) < tol)) continue;
    for (int i = 0; i < n; ++i) Ref(i, k) = 0.0;
    ++zeroed;
  }
  return zeroed;
}
