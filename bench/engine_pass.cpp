// One likelihood pass over 1,000,000 records with p = 30 parameters (three
// 10-level factors, Poisson with log link, data transformation on, so every
// row is dense), against a bare loop that forms the same rows and does the
// same rank-one updates of the information matrix and nothing else. The
// ratio of the two is the cost of the link, variance and log-likelihood
// evaluations and of the gradient.
//
//   make bench && ./build/bench/bench_engine_pass
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/QVRDesignMatrix.h"
#include "engine/QVRModelEffect.h"
#include "engine/QVRSettings.h"
#include "engine/QVRStatFactory.h"
#include "host/math/MCMemoryRecordIter.h"

namespace {

constexpr int kNRecords = 1000000;

struct PassSetup {
  QVR::QVRSettings settings;
  MCCommon::MemoryRecordIter iterator;
  std::unique_ptr<QVRDesignMatrix> dm;
  std::vector<double> beta;

  PassSetup() {
    settings.SetDependent(0);
    for (int f = 1; f <= 3; ++f) {
      settings.AddFactor(f, 10);
      QVR::QVRModelEffect effect;
      effect.AddFactor(f);
      settings.AddModelEffect(effect);
    }
    settings.SetDistribution(QVR::DistributionType::Poisson);
    settings.SetLink(QVR::LinkType::Log);
    settings.SetScaleType(QVR::ScaleType::Fixed);
    uint64_t state = 42;
    auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return state >> 33;
    };
    std::vector<MCCommon::Record> records;
    records.reserve(kNRecords);
    for (int i = 0; i < kNRecords; ++i)
      records.push_back(MCCommon::Record{static_cast<double>(next() % 5), static_cast<double>(next() % 10),
                                         static_cast<double>(next() % 10), static_cast<double>(next() % 10)});
    iterator = MCCommon::MemoryRecordIter(std::move(records));
    dm = std::make_unique<QVRDesignMatrix>(settings);
    QVR::QVRStatus status;
    dm->ReadRecords(status, &iterator);
    beta.assign(static_cast<size_t>(dm->GetParamSize()), 0.0);
    for (size_t j = 0; j < beta.size(); ++j) beta[j] = 0.01 * static_cast<double>(j % 7);
  }
};

PassSetup& Setup() {
  static PassSetup setup;
  return setup;
}

void BM_StatFactoryPass(benchmark::State& state) {
  PassSetup& setup = Setup();
  QVRStatFactory factory(*setup.dm);
  for (auto _ : state) {
    QVR::QVRStatus status;
    factory.Compute(status, setup.beta, 1.0, true, false);
    benchmark::DoNotOptimize(factory.GetLogLikelihood());
    if (!status.IsOK()) state.SkipWithError("pass failed");
  }
  state.counters["p"] = setup.dm->GetParamSize();
}

void BM_BareRowsAndRankOne(benchmark::State& state) {
  PassSetup& setup = Setup();
  QVRActiveSet active;
  active.Build(*setup.dm, nullptr);
  QVRHessianMatrix hessian;
  std::vector<double> xJ(static_cast<size_t>(active.Size()));
  QVRDesignMatrixRow row;
  for (auto _ : state) {
    QVR::QVRStatus status;
    hessian.Reset(setup.dm->GetParamSize(), active.Size(), 1.0, false, QVRHessianMatrix::Flags{});
    setup.dm->NewPass();
    while (setup.dm->NextRow(status, row)) {
      active.Gather(row.fvEffectValues.data(), xJ.data());
      hessian.AddRankOne(xJ.data(), row.fFreqWeight);
    }
    hessian.Finish(active);
    benchmark::DoNotOptimize(hessian.GetHessian().GetElem(0, 0));
  }
}

BENCHMARK(BM_StatFactoryPass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareRowsAndRankOne)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
