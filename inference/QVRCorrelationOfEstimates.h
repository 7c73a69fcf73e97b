// The correlation matrix of the estimates from their covariance matrix: the
// covariance over the product of the standard deviations, 1 on the diagonal,
// missing in the row and column of a parameter without positive variance.
#pragma once

#include <cmath>

#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

inline void CorrelationOfEstimates(const MCSymMatrix& covariance, MCSymMatrix& correlation) {
  const int n = covariance.GetNRows();
  correlation.SetNRows(n);
  for (int i = 0; i < n; ++i) {
    const double vi = covariance.GetElem(i, i);
    for (int j = 0; j <= i; ++j) {
      const double vj = covariance.GetElem(j, j);
      const double r = vi > 0.0 && vj > 0.0 ? covariance.GetElem(i, j) / std::sqrt(vi * vj) : MCMV::gMissingValue;
      correlation.SetElem(i, j, i == j && !MCMV::IsMissing(r) ? 1.0 : r);
    }
  }
}
