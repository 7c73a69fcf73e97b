// Generalized inverse of a Hessian-sized matrix: MCSymMatrix::CholInverse
// (aliasing Cholesky, natural order) against Eigen's LLT followed by a solve
// for the identity, at p = 200; a sweep of every pivot for comparison.
#include <random>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include "host/math/MCSymMatrix.h"

namespace {

// Builds A = X'X from a 3p-by-p matrix of standard normals with a fixed seed, so every benchmark
// gets the same symmetric matrix, positive definite with probability one since X has more rows
// than columns.
Eigen::MatrixXd Sscp(int p) {
  std::mt19937 gen(11);
  std::normal_distribution<double> normal;
  Eigen::MatrixXd x(3 * p, p);
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    for (Eigen::Index j = 0; j < p; ++j) x(i, j) = normal(gen);
  }
  return x.transpose() * x;
}

void BM_CholInverse(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  MCSymMatrix a;
  a.FromDense(Sscp(p));
  // The diagonal is read once, before timing, so its cost stays out of the loop; g is reused
  // across iterations.
  std::vector<double> diag;
  a.GetDiagonal(diag);
  MCSymMatrix g;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.CholInverse(diag, 1e-12, g));
    benchmark::ClobberMemory();
  }
}

void BM_EigenLLTInverse(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const Eigen::MatrixXd a = Sscp(p);
  Eigen::MatrixXd g;
  for (auto _ : state) {
    // The factorization sits inside the loop so each iteration times factoring plus the identity
    // solve.
    const Eigen::LLT<Eigen::MatrixXd> llt(a);
    g = llt.solve(Eigen::MatrixXd::Identity(p, p));
    benchmark::DoNotOptimize(g.data());
    benchmark::ClobberMemory();
  }
}

void BM_SweepAll(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  MCSymMatrix a;
  a.FromDense(Sscp(p));
  std::vector<double> diag;
  a.GetDiagonal(diag);
  for (auto _ : state) {
    // Each iteration sweeps a fresh copy of A, so every run starts from the same matrix; the copy
    // is timed too.
    MCSymMatrix s = a;
    MCBitSet set;
    for (int k = 0; k < p; ++k) s.Sweep(k, 1e-12, diag[static_cast<std::size_t>(k)], set);
    benchmark::DoNotOptimize(s.GetElem(0, 0));
  }
}

} // namespace

// p = 200 throughout, reported in microseconds.
BENCHMARK(BM_CholInverse)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenLLTInverse)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweepAll)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
