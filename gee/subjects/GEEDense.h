// The small dense algebra of one subject (orders up to the cluster size
// times J'): a Cholesky factorization in place and the forward substitution
// with it, on raw row-major storage so that a subject costs no allocation.
#pragma once

#include <cmath>

namespace GEEDense {

// A = L L' in place: the lower triangle of the n × n row-major matrix `a`
// becomes L (the upper triangle is left as it was). False when a pivot is
// not positive and finite (A not positive definite to working precision).
inline bool Cholesky(double* a, int n) {
  for (int j = 0; j < n; ++j) {
    double* rj = a + j * n;
    double d = rj[j];
    for (int k = 0; k < j; ++k) d -= rj[k] * rj[k];
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    d = std::sqrt(d);
    rj[j] = d;
    for (int i = j + 1; i < n; ++i) {
      double* ri = a + i * n;
      double s = ri[j];
      for (int k = 0; k < j; ++k) s -= ri[k] * rj[k];
      ri[j] = s / d;
    }
  }
  return true;
}

// Solves L X = B in place: B has n rows of m values (row-major), L is the
// factor of Cholesky (n × n row-major, lower triangle).
inline void ForwardSolve(const double* l, int n, double* b, int m) {
  for (int i = 0; i < n; ++i) {
    const double* li = l + i * n;
    double* bi = b + i * m;
    for (int k = 0; k < i; ++k) {
      const double c = li[k];
      if (c == 0.0) continue;
      const double* bk = b + k * m;
      for (int c2 = 0; c2 < m; ++c2) bi[c2] -= c * bk[c2];
    }
    const double d = li[i];
    for (int c2 = 0; c2 < m; ++c2) bi[c2] /= d;
  }
}

} // namespace GEEDense
