// One likelihood pass over 1,000,000 records (Poisson with log link, three
// 10-level factors and two covariates, data transformation on: p = 33), on
// one and on two threads, against a bare kernel on the same rows: the same
// chunked reading, the same sparse rows, and one sparse rank-one update of
// the information per record with the frequency weight, nothing else. The
// ratio pass / kernel on one thread is the cost of the link, variance and
// log-likelihood evaluations and of the gradient; the ratio of the one- and
// two-thread passes is the speed-up of the chunk-and-combine pass. The
// records stand in one block of memory; in_place:0 copies them into the
// chunks by runs, as the program reads its record file (data larger than the
// in-memory limit), in_place:1 reads them where they stand, as the program
// reads a record store held in memory. BM_ReadOnly times the copying alone:
// the part that stays on the procedure's thread.
//
//   make bench && ./build/bench/bench_engine_pass
//
// Wall-clock figures on a shared machine are noisy; the instruction counts
// of valgrind --tool=callgrind on the one-thread cases are the stable ones.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactory.h"
#include "engine/passes/QVRChunkedPass.h"
#include "engine/passes/QVRLikelihoodSums.h"
#include "engine/passes/QVRRowPass.h"
#include "host/math/MCBlockRecordIter.h"

namespace {

constexpr int kNRecords = 1000000;

struct PassSetup {
  QVR::QVRSettings settings;
  std::unique_ptr<MCCommon::BlockRecordIter> iterator;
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
    for (int c = 4; c <= 5; ++c) {
      settings.AddCovariate(c);
      QVR::QVRModelEffect effect;
      effect.AddCovariate(c);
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
    // The records one after another in one block.
    constexpr int kWidth = 6;
    std::vector<double> values;
    values.reserve(static_cast<size_t>(kNRecords) * kWidth);
    for (int i = 0; i < kNRecords; ++i) {
      const double x1 = static_cast<double>(next() % 2001) / 1000.0 - 1.0;
      const double x2 = static_cast<double>(next() % 4001) / 1000.0 - 2.0;
      const double y = static_cast<double>(next() % 5);
      const double a = static_cast<double>(next() % 10);
      const double b = static_cast<double>(next() % 10);
      const double c = static_cast<double>(next() % 10);
      values.insert(values.end(), {y, a, b, c, x1, x2});
    }
    iterator = std::make_unique<MCCommon::BlockRecordIter>(kWidth, std::move(values));
    dm = std::make_unique<QVRDesignMatrix>(settings);
    QVR::QVRStatus status;
    dm->ReadRecords(status, iterator.get());
    beta.assign(static_cast<size_t>(dm->GetParamSize()), 0.0);
    for (size_t j = 0; j < beta.size(); ++j) beta[j] = 0.01 * static_cast<double>(j % 7);
  }
};

PassSetup& Setup() {
  static PassSetup setup;
  return setup;
}

void BM_LikelihoodPass(benchmark::State& state) {
  PassSetup& setup = Setup();
  setup.settings.SetNThreads(static_cast<int32_t>(state.range(0)));
  setup.iterator->SetInPlace(state.range(1) != 0);
  QVRStatFactory factory(*setup.dm);
  for (auto _ : state) {
    QVR::QVRStatus status;
    factory.Compute(status, setup.beta, 1.0, true, false);
    benchmark::DoNotOptimize(factory.GetLogLikelihood());
    if (!status.IsOK()) state.SkipWithError("pass failed");
  }
  state.counters["p"] = setup.dm->GetParamSize();
}

// The bare kernel: rows and rank-one updates only, through the same pass.
struct alignas(kQVRCacheLine) KernelSlot {
  QVRCrossProducts fSums;
  QVRCompactRow fX;
  void Clear() { fSums.Clear(); }
  void Add(const QVRSparseRow& row) {
    fX.Copy(row);
    fSums.AddRankOne(fX, row.fFreqWeight);
  }
};

void BM_BareSparseKernel(benchmark::State& state) {
  PassSetup& setup = Setup();
  setup.settings.SetNThreads(static_cast<int32_t>(state.range(0)));
  setup.iterator->SetInPlace(state.range(1) != 0);
  const int32_t p = setup.dm->GetParamSize();
  QVRCrossProducts total;
  QVRRowPass<KernelSlot> work(*setup.dm, {[p, &setup] {
                                            auto slot = std::make_unique<KernelSlot>();
                                            slot->fSums.Reset(p);
                                            slot->fX.Reserve(setup.dm->GetNEffects() + 1);
                                            return slot;
                                          },
                                          nullptr, [&total](KernelSlot& s) { total.Combine(s.fSums); }});
  QVRChunkedPass pass(*setup.dm);
  for (auto _ : state) {
    QVR::QVRStatus status;
    total.Reset(p);
    pass.Run(status, work);
    benchmark::DoNotOptimize(total.Symmetrize()[0]);
    if (!status.IsOK()) state.SkipWithError("pass failed");
  }
}

// The records' reading alone: the part of a pass that stays on the
// procedure's thread whatever the number of threads (the bound of the
// two-thread speed-up).
struct NoWork : IQVRChunkWork {
  void PrepareSlots(int32_t) override {}
  void ProcessChunk(int32_t, const QVRRecordChunk& c) noexcept override { benchmark::DoNotOptimize(c.fNRecords); }
  void CombineSlot(int32_t) override {}
};

void BM_ReadOnly(benchmark::State& state) {
  PassSetup& setup = Setup();
  setup.settings.SetNThreads(1);
  setup.iterator->SetInPlace(false);
  NoWork work;
  QVRChunkedPass pass(*setup.dm);
  for (auto _ : state) {
    QVR::QVRStatus status;
    pass.Run(status, work);
    if (!status.IsOK()) state.SkipWithError("pass failed");
  }
}

BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The CPU column of the pass is the CPU time of every thread of the process:
// with two threads it stays near the one-thread figure unless the threads get
// in each other's way (shared cache lines, waiting); the wall-clock time also
// shows how much of the machine the pass got.
BENCHMARK(BM_LikelihoodPass)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"threads", "in_place"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BareSparseKernel)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"threads", "in_place"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
