// Per-record rank-one accumulation: MCSymMatrix::UpdateXX against Eigen's
// own selfadjointView<Lower>().rankUpdate on a dense matrix, at the
// parameter counts of a small and a large model; the non-redundant and
// sparse variants for comparison.
#include <random>
#include <vector>

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include "host/math/MCSymMatrix.h"

namespace {

constexpr int kRows = 64;  // distinct design rows cycled through

std::vector<double> Rows(int p) {
  std::mt19937 gen(7);
  std::normal_distribution<double> normal;
  std::vector<double> rows(static_cast<std::size_t>(kRows * p));
  for (double& v : rows) v = normal(gen);
  return rows;
}

void BM_UpdateXX(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const std::vector<double> rows = Rows(p);
  MCSymMatrix m(p);
  int r = 0;
  for (auto _ : state) {
    m.UpdateXX(std::span<const double>(rows.data() + r * p, static_cast<std::size_t>(p)), 0.5);
    r = (r + 1) % kRows;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(m.GetElem(p - 1, 0));
}

// Out of line, as UpdateXX is, so that both are one call per record (and so
// that callgrind counts the instructions of each call).
[[gnu::noinline]] void EigenRankUpdate(Eigen::MatrixXd& m, const double* x, int p, double w) {
  m.selfadjointView<Eigen::Lower>().rankUpdate(Eigen::Map<const Eigen::VectorXd>(x, p), w);
}

void BM_EigenRankUpdate(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const std::vector<double> rows = Rows(p);
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(p, p);
  int r = 0;
  for (auto _ : state) {
    EigenRankUpdate(m, rows.data() + r * p, p, 0.5);
    r = (r + 1) % kRows;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(m(p - 1, 0));
}

void BM_UpdateXXNonRedun(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const std::vector<double> rows = Rows(p);
  MCSymMatrix m(p);
  MCBitSet set(p, true);
  for (int j = 0; j < p; j += 10) set.Set(j, false);  // a tenth redundant
  int r = 0;
  for (auto _ : state) {
    m.UpdateXXNonRedun(std::span<const double>(rows.data() + r * p, static_cast<std::size_t>(p)),
                       0.5, set);
    r = (r + 1) % kRows;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(m.GetElem(p - 1, 0));
}

// A design row of a model with four factors and two covariates: six nonzeros.
void BM_UpdateXXSparse(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  MCSymMatrix m(p);
  const std::vector<int> positions{0, 3, p / 4, p / 2, p - 2, p - 1};
  const std::vector<double> values{1.0, 1.0, 1.0, 1.0, 0.7, -1.3};
  for (auto _ : state) {
    m.UpdateXXSparse(positions, values, 0.5);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(m.GetElem(p - 1, 0));
}

} // namespace

BENCHMARK(BM_UpdateXX)->Arg(50)->Arg(200);
BENCHMARK(BM_EigenRankUpdate)->Arg(50)->Arg(200);
BENCHMARK(BM_UpdateXXNonRedun)->Arg(50)->Arg(200);
BENCHMARK(BM_UpdateXXSparse)->Arg(50)->Arg(200);

BENCHMARK_MAIN();
