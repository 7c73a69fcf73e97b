// The statistics behind the figures, computed from the casewise scores of a
// group: the running mean drawn through a residual plot, the points and the
// reference line of a normal quantile plot, the cells of a two-dimensional
// density for groups too large to draw case by case, and the cases with the
// largest Cook's distances. Every result depends only on the values given
// (ties are broken by value, then by case number), so a page is the same
// bytes whatever the order the cases arrive in or the number of threads.
#pragma once

#include <cstddef>
#include <vector>

namespace KVLPlotStats {

// Up to this many cases a figure draws every case; above it, the binned forms.
inline constexpr std::size_t kCaseLimit = 5000;
// The quantile points of a binned normal quantile plot.
inline constexpr int kNQuantiles = 500;

struct Point {
  double fX = 0.0;
  double fY = 0.0;
};

// The running mean of y along x: the points sorted by x are cut into
// min(maxGroups, max(2, n / 30)) groups (about 30 cases each, so that the
// line shows the trend rather than the noise) of equal count (group g holds the
// sorted points ⌊gn/G⌋ to ⌊(g+1)n/G⌋ − 1) and each group gives the mean of
// its x and of its y. Fewer than 4 points give none.
std::vector<Point> RunningMean(std::vector<Point> points, int maxGroups = 20);

// The points of a normal quantile plot: x the standard normal quantile,
// y the sample quantile. Up to kCaseLimit values every sorted value y_(i)
// at the plotting position p_i = (i − a)/(n + 1 − 2a), a = 3/8 for n ≤ 10
// and 1/2 above; above it the kNQuantiles sample quantiles (the linear
// interpolation of the sorted values, R's type 7) at p_k = (k − ½)/K.
std::vector<Point> NormalQuantiles(std::vector<double> values);

// The reference line through the first and third quartiles of the values
// and of the standard normal (y = intercept + slope·x). Fewer than two
// values, or quartiles that coincide, give slope 0 through the median.
struct Line {
  double fIntercept = 0.0;
  double fSlope = 0.0;
};
Line QuartileLine(std::vector<double> values);

// The sample quantile of sorted values at probability p (type 7).
double SortedQuantile(const std::vector<double>& sorted, double p);

// The cells of a two-dimensional histogram over the range of the points:
// nx × ny cells of equal size, only those that hold a case, in row-major
// order (x fastest). A point on the upper edge goes to the last cell.
struct Cell {
  double fX0 = 0.0;
  double fX1 = 0.0;
  double fY0 = 0.0;
  double fY1 = 0.0;
  long long fCount = 0;
};
std::vector<Cell> Density(const std::vector<Point>& points, int nx, int ny);

// A case of the influence plot.
struct InfluenceCase {
  long long fCaseNumber = 0;
  double fLeverage = 0.0;
  double fStdPearson = 0.0;
  double fCook = 0.0;
};

// Keeps the k cases of largest Cook's distance seen so far, largest first
// (equal distances: the smaller case number first).
class TopCook {
 public:
  explicit TopCook(std::size_t k) : fK(k) {}
  void Add(const InfluenceCase& c);
  const std::vector<InfluenceCase>& Get() const { return fvCases; }

 private:
  std::size_t fK;
  std::vector<InfluenceCase> fvCases;
};

} // namespace KVLPlotStats
