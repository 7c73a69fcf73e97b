// The coefficient matrices by which the levels of a compared factor are
// contrasted. A generator builds, for k ≥ 2 levels taken in category order,
// a matrix with one row per contrast and one column per level; each member
// states its rows below (r counts rows from 0). Every row sums to 0.
//
//   pairwise    k(k − 1) rows, one per ordered pair (a, b), a ≠ b, a slowest:
//               +1 at a, −1 at b
//   deviation   k rows: row a has 1 − 1/k at a and −1/k elsewhere (a level
//               against the mean of all levels)
//   difference  k − 1 rows: +1 at level r + 1, −1/(r + 1) at levels 0 … r
//               (a level against the mean of the levels before it)
//   Helmert     k − 1 rows: +1 at level r, −1/(k − 1 − r) at every later
//               level (a level against the mean of the levels after it)
//   polynomial  k − 1 rows: the orthogonal polynomials of degrees 1 … k − 1
//               over the metric values of the levels, equal weights, each
//               row of unit length and with a positive leading coefficient
//   repeated    k − 1 rows: +1 at level r, −1 at level r + 1
//   simple      k − 1 rows against the reference position q: −1 at q and +1
//               at r (r < q) or at r + 1 (r ≥ q)
//
// Build fails (false, matrix emptied) for k < 2, a reference outside
// 0 … k − 1, or a metric with fewer than k values or with repeated values
// (no polynomial of degree k − 1 exists then).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVREmmeansEnums.h"
#include "host/math/MCRectMatrix.h"

class IQVRContrastGenerator {
 public:
  virtual ~IQVRContrastGenerator() = default;
  virtual bool Build(int32_t k, MCRectMatrix& coefficients) const = 0;
};

// The generator of a contrast type. `reference` is the position of the
// simple contrast's reference level; `metric` the metric values of the
// polynomial contrast's levels, in category order (both ignored by the
// other types).
std::unique_ptr<IQVRContrastGenerator> CreateContrastGenerator(QVR::ContrastType type, int32_t reference,
                                                               std::span<const double> metric);
