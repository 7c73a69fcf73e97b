/*
 * Builds the contrast coefficient matrices, with one generator class per contrast type behind
 * IQVRContrastGenerator. CreateContrastGenerator chooses the class by type and stores the
 * reference position or a copy of the metric values the class needs. Each Build first checks its
 * inputs, sizes the matrix through Start, and then writes the coefficients. Every failure path
 * empties the matrix and returns false.
 */
#include "inference/emmeans/QVRContrastGenerator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using QVR::ContrastType;

// Shared first step of every Build: fewer than 2 levels empties the matrix and fails; otherwise it
// sizes the matrix to rows × k.
bool Start(int32_t k, int32_t rows, MCRectMatrix& c) {
  if (k < 2) {
    c.SetNRowsCols(0, 0);
    return false;
  }
  c.SetNRowsCols(rows, k);
  return true;
}

class PairwiseContrast final : public IQVRContrastGenerator {
 public:
  // The first level varies slowest: k = 3 gives the rows (0,1), (0,2), (1,0), (1,2), (2,0), (2,1),
  // with +1 at the first level and −1 at the second.
  bool Build(int32_t k, MCRectMatrix& c) const override {
    if (!Start(k, k * (k - 1), c)) return false;
    int32_t row = 0;
    for (int32_t a = 0; a < k; ++a) {
      for (int32_t b = 0; b < k; ++b) {
        if (a == b) continue;
        c.SetElem(row, a, 1.0);
        c.SetElem(row, b, -1.0);
        ++row;
      }
    }
    return true;
  }
};

class DeviationContrast final : public IQVRContrastGenerator {
 public:
  bool Build(int32_t k, MCRectMatrix& c) const override {
    if (!Start(k, k, c)) return false;
    // For k = 4, each row has 0.75 on the diagonal and −0.25 everywhere else.
    const double share = 1.0 / k;
    for (int32_t a = 0; a < k; ++a) {
      for (int32_t j = 0; j < k; ++j) c.SetElem(a, j, (a == j ? 1.0 : 0.0) - share);
    }
    return true;
  }
};

class DifferenceContrast final : public IQVRContrastGenerator {
 public:
  bool Build(int32_t k, MCRectMatrix& c) const override {
    if (!Start(k, k - 1, c)) return false;
    // For k = 3: row 0 is (−1, 1, 0) and row 1 is (−0.5, −0.5, 1).
    for (int32_t r = 0; r < k - 1; ++r) {
      c.SetElem(r, r + 1, 1.0);
      for (int32_t j = 0; j <= r; ++j) c.SetElem(r, j, -1.0 / (r + 1));
    }
    return true;
  }
};

class HelmertContrast final : public IQVRContrastGenerator {
 public:
  bool Build(int32_t k, MCRectMatrix& c) const override {
    if (!Start(k, k - 1, c)) return false;
    // For k = 3: row 0 is (1, −0.5, −0.5) and row 1 is (0, 1, −1).
    for (int32_t r = 0; r < k - 1; ++r) {
      c.SetElem(r, r, 1.0);
      for (int32_t j = r + 1; j < k; ++j) c.SetElem(r, j, -1.0 / (k - 1 - r));
    }
    return true;
  }
};

class RepeatedContrast final : public IQVRContrastGenerator {
 public:
  bool Build(int32_t k, MCRectMatrix& c) const override {
    if (!Start(k, k - 1, c)) return false;
    for (int32_t r = 0; r < k - 1; ++r) {
      c.SetElem(r, r, 1.0);
      c.SetElem(r, r + 1, -1.0);
    }
    return true;
  }
};

class SimpleContrast final : public IQVRContrastGenerator {
 public:
  explicit SimpleContrast(int32_t reference) : fReference(reference) {}
  bool Build(int32_t k, MCRectMatrix& c) const override {
    // The reference is checked before Start, so a bad reference fails even when k is large enough.
    // For k = 4 and reference 1, the rows put +1 at levels 0, 2 and 3, each against −1 at level 1.
    if (fReference < 0 || fReference >= k || !Start(k, k - 1, c)) {
      c.SetNRowsCols(0, 0);
      return false;
    }
    for (int32_t r = 0; r < k - 1; ++r) {
      c.SetElem(r, fReference, -1.0);
      c.SetElem(r, r < fReference ? r : r + 1, 1.0);
    }
    return true;
  }

 private:
  int32_t fReference;
};

// Orthogonal polynomials over the points x_0 … x_{k−1} with equal weights by
// the three-term (Stieltjes) recurrence
//   P_0 = 1, P_1 = x − a_0, P_{j+1} = (x − a_j) P_j − b_j P_{j−1},
//   a_j = Σ x P_j² / Σ P_j²,  b_j = Σ P_j² / Σ P_{j−1}²,
// each P_j monic, so that its values rise with x at the top of the range.
// The points are first centred and divided by their range: an affine map
// with a positive factor leaves the normalised rows unchanged, and keeps the
// values of high degrees far from overflow for any metric.
class PolynomialContrast final : public IQVRContrastGenerator {
 public:
  explicit PolynomialContrast(std::span<const double> metric) : fvMetric(metric.begin(), metric.end()) {}
  bool Build(int32_t k, MCRectMatrix& c) const override {
    // A metric shorter than k fails; any values past the first k are ignored.
    if (static_cast<int32_t>(fvMetric.size()) < k || !Start(k, k - 1, c)) {
      c.SetNRowsCols(0, 0);
      return false;
    }
    std::vector<double> x(fvMetric.begin(), fvMetric.begin() + k);
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double range = *hi - *lo;
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    // Fails when all values are equal or the range is NaN (both caught by !(range > 0)), when the
    // range is infinite, or when two values repeat; sorting puts repeated values next to each
    // other so adjacent_find can see them.
    if (!(range > 0.0) || !std::isfinite(range) || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      c.SetNRowsCols(0, 0);
      return false;
    }
    double mean = 0.0;
    for (const double v : x) mean += v / k;
    for (double& v : x) v = (v - mean) / range;

    // `current` starts as P_0 = 1. At degree 1, b is 0, so the zero previousNorm is never divided
    // by.
    std::vector<double> previous(static_cast<size_t>(k), 0.0);
    std::vector<double> current(static_cast<size_t>(k), 1.0);
    double previousNorm = 0.0;
    for (int32_t degree = 1; degree < k; ++degree) {
      double norm = 0.0;
      double moment = 0.0;
      for (int32_t i = 0; i < k; ++i) {
        norm += current[i] * current[i];
        moment += x[i] * current[i] * current[i];
      }
      // a and b come from the current polynomial P_j, and the polynomial built from them is
      // written to row degree − 1. For metric 1, 2, 3 the points become −0.5, 0, 0.5: degree 1
      // gives (−0.707, 0, 0.707), and degree 2 (a = 0, b = 1/6) gives (0.408, −0.816, 0.408).
      const double a = moment / norm;
      const double b = degree > 1 ? norm / previousNorm : 0.0;
      std::vector<double> next(static_cast<size_t>(k));
      for (int32_t i = 0; i < k; ++i) next[i] = (x[i] - a) * current[i] - b * previous[i];
      previous = std::move(current);
      current = std::move(next);
      previousNorm = norm;

      double length = 0.0;
      for (const double v : current) length += v * v;
      length = std::sqrt(length);
      // A polynomial whose length is zero or not finite cannot be normalised, so the whole build
      // fails.
      if (!(length > 0.0) || !std::isfinite(length)) {
        c.SetNRowsCols(0, 0);
        return false;
      }
      for (int32_t i = 0; i < k; ++i) c.SetElem(degree - 1, i, current[i] / length);
    }
    return true;
  }

 private:
  std::vector<double> fvMetric;
};

} // namespace

std::unique_ptr<IQVRContrastGenerator> CreateContrastGenerator(ContrastType type, int32_t reference,
                                                               std::span<const double> metric) {
  switch (type) {
    case ContrastType::Pairwise: return std::make_unique<PairwiseContrast>();
    case ContrastType::Deviation: return std::make_unique<DeviationContrast>();
    case ContrastType::Difference: return std::make_unique<DifferenceContrast>();
    case ContrastType::Helmert: return std::make_unique<HelmertContrast>();
    case ContrastType::Polynomial: return std::make_unique<PolynomialContrast>(metric);
    case ContrastType::Repeated: return std::make_unique<RepeatedContrast>();
    case ContrastType::Simple: return std::make_unique<SimpleContrast>(reference);
  }
  // Reached only for a type value outside the listed enumerators; the caller then gets null.
  return nullptr;
}
