// Helpers shared by the math-layer tests: reproducible random matrices.
#pragma once

#include <random>
#include <vector>

#include <Eigen/Core>

#include "host/math/MCSymMatrix.h"

namespace korvel_test {

// An n x p design with standard normal entries (fixed seed).
inline Eigen::MatrixXd RandomDesign(int n, int p, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  Eigen::MatrixXd x(n, p);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) x(i, j) = normal(gen);
  }
  return x;
}

inline MCSymMatrix ToSym(const Eigen::MatrixXd& dense) {
  MCSymMatrix m;
  m.FromDense(dense);
  return m;
}

// A rank-deficient design: column 3 = column 0 + 2 column 1 and column 5 =
// column 2 - column 4, the other columns random (p = 7).
inline Eigen::MatrixXd DependentDesign(int n, unsigned seed) {
  Eigen::MatrixXd x = RandomDesign(n, 7, seed);
  x.col(3) = x.col(0) + 2.0 * x.col(1);
  x.col(5) = x.col(2) - x.col(4);
  return x;
}

} // namespace korvel_test
