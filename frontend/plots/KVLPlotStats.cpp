/*
 * Computes the figures' statistics from the values they are given. RunningMean sorts the points
 * and averages groups of equal count. SortedQuantile interpolates between sorted neighbours, and
 * both NormalQuantiles and QuartileLine use it. Density bins points into a grid over their range,
 * and TopCook keeps a bounded list ordered by Cook's distance, then by case number. The functions
 * that sort take their vectors by value, so the caller's data keep their order.
 */
#include "frontend/plots/KVLPlotStats.h"

#include <algorithm>
#include <cmath>

#include "host/math/MCDistFun.h"

namespace KVLPlotStats {
namespace {

// Breaking x ties by y makes the sorted order independent of arrival order, so the group
// boundaries, and hence the means, are reproducible.
bool ByXThenY(const Point& a, const Point& b) { return a.fX < b.fX || (a.fX == b.fX && a.fY < b.fY); }

} // namespace

std::vector<Point> RunningMean(std::vector<Point> points, int maxGroups) {
  const std::size_t n = points.size();
  if (n < 4 || maxGroups < 1) return {};
  std::sort(points.begin(), points.end(), ByXThenY);
  // For example, n = 100 with maxGroups 20 gives n/30 = 3, so 3 groups: points 0–32, 33–65 and
  // 66–99. With n = 4, n/30 = 0 is raised to 2 groups of two points each.
  const std::size_t groups = std::min<std::size_t>(static_cast<std::size_t>(maxGroups), std::max<std::size_t>(2, n / 30));
  std::vector<Point> out;
  out.reserve(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t begin = g * n / groups;
    const std::size_t end = (g + 1) * n / groups;
    if (end <= begin) continue;
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      sx += points[i].fX;
      sy += points[i].fY;
    }
    const double m = static_cast<double>(end - begin);
    out.push_back({sx / m, sy / m});
  }
  return out;
}

double SortedQuantile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  // Type-7 interpolation for p in [0, 1]. With 5 values and p = 0.3: h = 1.2 and lo = 1, giving
  // sorted[1] + 0.2·(sorted[2] − sorted[1]). At p = 1, h = 4 and the clamp keeps hi at index 4.
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

std::vector<Point> NormalQuantiles(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  std::vector<Point> out;
  if (n == 0) return out;
  if (n <= kCaseLimit) {
    // The loop index i is 0-based, so the rank is i + 1. For n = 8 and a = 3/8, the first position
    // is (1 − 0.375)/(9 − 0.75) ≈ 0.076.
    const double a = n <= 10 ? 3.0 / 8.0 : 0.5;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double p = (static_cast<double>(i + 1) - a) / (static_cast<double>(n) + 1.0 - 2.0 * a);
      out.push_back({MCDistFun::IdfStdNorm(p), values[i]});
    }
    return out;
  }
  out.reserve(kNQuantiles);
  for (int k = 0; k < kNQuantiles; ++k) {
    // Positions run from 0.5/500 = 0.001 to 499.5/500 = 0.999, so p never reaches 0 or 1.
    const double p = (static_cast<double>(k) + 0.5) / kNQuantiles;
    out.push_back({MCDistFun::IdfStdNorm(p), SortedQuantile(values, p)});
  }
  return out;
}

Line QuartileLine(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  const double y1 = SortedQuantile(values, 0.25);
  const double y3 = SortedQuantile(values, 0.75);
  const double x1 = MCDistFun::IdfStdNorm(0.25);
  const double x3 = MCDistFun::IdfStdNorm(0.75);
  // When the quartiles tie, slope 0 through the median is returned; this also avoids a zero
  // interquartile range feeding the slope.
  if (values.size() < 2 || y3 == y1) return {SortedQuantile(values, 0.5), 0.0};
  const double slope = (y3 - y1) / (x3 - x1);
  // The intercept makes the line pass through (x1, y1), the first quartiles. Because the slope is
  // taken from both quartiles, it also passes through (x3, y3).
  return {y1 - slope * x1, slope};
}

std::vector<Cell> Density(const std::vector<Point>& points, int nx, int ny) {
  std::vector<Cell> out;
  if (points.empty() || nx < 1 || ny < 1) return out;
  double x0 = points.front().fX;
  double x1 = x0;
  double y0 = points.front().fY;
  double y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.fX);
    x1 = std::max(x1, p.fX);
    y0 = std::min(y0, p.fY);
    y1 = std::max(y1, p.fY);
  }
  // A range of one value gets a unit width around it.
  if (x1 == x0) {
    x0 -= 0.5;
    x1 += 0.5;
  }
  if (y1 == y0) {
    y0 -= 0.5;
    y1 += 0.5;
  }
  const double wx = (x1 - x0) / nx;
  const double wy = (y1 - y0) / ny;
  // Counts are stored row by row as j·nx + i, which is the order the cells are emitted in below.
  std::vector<long long> counts(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
  for (const Point& p : points) {
    // Truncation toward zero is valid because p.fX ≥ x0. With range 0–10 and nx = 5, wx = 2: x = 3
    // gives 1, and x = 10 gives 5, which the min clamps to the last cell, 4.
    const int i = std::min(nx - 1, static_cast<int>((p.fX - x0) / wx));
    const int j = std::min(ny - 1, static_cast<int>((p.fY - y0) / wy));
    ++counts[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)];
  }
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const long long c = counts[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)];
      if (c == 0) continue;
      // The last cell's upper edge is set to exactly x1 (or y1) so that rounding in x0 + nx·wx
      // cannot leave the maximum outside every cell.
      out.push_back({x0 + i * wx, i + 1 == nx ? x1 : x0 + (i + 1) * wx, y0 + j * wy, j + 1 == ny ? y1 : y0 + (j + 1) * wy, c});
    }
  }
  return out;
}

void TopCook::Add(const InfluenceCase& c) {
  const auto before = [](const InfluenceCase& a, const InfluenceCase& b) {
    return a.fCook > b.fCook || (a.fCook == b.fCook && a.fCaseNumber < b.fCaseNumber);
  };
  if (fK == 0) return;
  // When the list is full, a case that does not rank before the current last one is dropped
  // without inserting. With k = 3 holding distances 5, 4, 2, adding 3 inserts it before 2, and the
  // pop removes the 2.
  if (fvCases.size() == fK && !before(c, fvCases.back())) return;
  fvCases.insert(std::upper_bound(fvCases.begin(), fvCases.end(), c, before), c);
  if (fvCases.size() > fK) fvCases.pop_back();
}

} // namespace KVLPlotStats
