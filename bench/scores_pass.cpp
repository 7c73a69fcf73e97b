// The last pass of SAVE over 1,000,000 records against what it should not
// exceed: one likelihood pass of the fit plus writing the data set with the
// new variables as CSV. The model is Poisson with log link on three 10-level
// factors and a covariate (p = 32), fitted once; the scoring pass asks the
// component for every statistic of every record (thirteen values).
//
//   make bench && ./build/bench/bench_scores_pass
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/design/QVRModelEffect.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactory.h"
#include "host/math/MCMemoryRecordIter.h"
#include "host/procedure/data/AtomicFileWriter.h"
#include "host/procedure/data/CaseFileWriter.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "component/QVRAlgorithm.h"
#include "component/QVRAlgorithmFactory.h"
#include "inference/scores/QVRScoreOutput.h"
#include "inference/scores/QVRScoreType.h"

namespace {

constexpr int kNRecords = 1000000;
constexpr int kNScores = 13;

struct FittedModel {
  QVR::QVRSettings settings;
  std::vector<MCCommon::Record> records;
  MCCommon::MemoryRecordIter iterator;
  std::unique_ptr<IQVRAlgorithm> component;
  IndependentDataStore data;

  FittedModel() {
    // y ~ a + b + c + x, a, b, c with 10 levels each (columns 1 to 3), x in [0, 1).
    settings.SetDependent(0);
    settings.SetIntercept(true);
    for (int column = 1; column <= 4; ++column) {
      QVR::QVRModelEffect effect;
      if (column < 4) {
        settings.AddFactor(column, 10);
        effect.AddFactor(column);
      } else {
        settings.AddCovariate(column);
        effect.AddCovariate(column);
      }
      settings.AddModelEffect(effect);
    }
    settings.SetDistribution(QVR::DistributionType::Poisson);
    settings.SetLink(QVR::LinkType::Log);
    settings.SetScaleType(QVR::ScaleType::Fixed);
    settings.SetOptimMethod(QVR::OptimizationMethod::Hybrid);
    settings.SetFisherIters(1);
    settings.SetMaxIter(100);
    settings.SetMaxStepHalving(5);
    settings.SetParamConvTol(1e-6);
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<int> level(0, 9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    records.reserve(kNRecords);
    std::vector<std::vector<double>> columns(5);
    for (int i = 0; i < kNRecords; ++i) {
      const double a = level(random), b = level(random), c = level(random), x = unit(random);
      std::poisson_distribution<int> count(std::exp(0.2 + 0.05 * a - 0.03 * c + 0.5 * x));
      records.push_back(MCCommon::Record{static_cast<double>(count(random)), a, b, c, x});
      for (int k = 0; k < 5; ++k) columns[static_cast<size_t>(k)].push_back(records.back()[k]);
    }
    iterator = MCCommon::MemoryRecordIter(records);
    component = CreateAlgorithm(settings, false);
    QVR::QVRStatus status;
    if (!component || component->ReadData(status, &iterator).IsError() || !iterator.NewPass() ||
        component->Build(status, &iterator).IsError())
      component.reset();
    // The data set as the program writes it: the five variables, then the scores.
    const char* names[] = {"y", "a", "b", "c", "x"};
    for (int k = 0; k < 5; ++k) data.AddNumericColumn(names[k], std::move(columns[static_cast<size_t>(k)]));
    for (int k = 0; k < kNScores; ++k) {
      data.AddNumericColumn("score" + std::to_string(k),
                            std::vector<double>(kNRecords, 1.0 / (3.0 + k)));
    }
  }
};

FittedModel& Model() {
  static FittedModel model;
  return model;
}

// One likelihood pass of the fitted model (gradient and information).
void BM_LikelihoodPass(benchmark::State& state) {
  FittedModel& m = Model();
  if (!m.component) {
    state.SkipWithError("the model could not be fitted");
    return;
  }
  const auto& fitted = static_cast<const QVRAlgorithm&>(*m.component);
  QVRStatFactory factory(fitted.GetFittedOptimizer()->GetDesignMatrix());
  const std::vector<double>& beta = fitted.GetOptimizer()->GetEstimates();
  for (auto _ : state) {
    QVR::QVRStatus status;
    factory.Compute(status, beta, 1.0, true, false);
    benchmark::DoNotOptimize(factory.GetLogLikelihood());
    if (!status.IsOK()) state.SkipWithError("pass failed");
  }
}

// Every statistic of every record through the component.
void BM_ScoringPass(benchmark::State& state) {
  FittedModel& m = Model();
  if (!m.component) {
    state.SkipWithError("the model could not be fitted");
    return;
  }
  const int32_t all = QVRScoreType::kAll;
  QVRScoreOutput out;
  for (auto _ : state) {
    QVR::QVRStatus status;
    m.component->Score(status, m.records.front(), &out, &all);
    double sum = 0.0;
    for (const MCCommon::Record& record : m.records) {
      m.component->Score(status, record, &out, nullptr);
      sum += out.fCookDistance;
    }
    benchmark::DoNotOptimize(sum);
    if (!std::isfinite(sum)) state.SkipWithError("scoring failed");
  }
}

// The data set with the scores written as CSV.
void BM_WriteScoredCsv(benchmark::State& state) {
  FittedModel& m = Model();
  const std::string path = (std::filesystem::temp_directory_path() / "korvel_bench_scores.csv").string();
  for (auto _ : state) {
    AtomicFileWriter out;
    if (!out.Open(path).Ok() || !WriteCaseFile(m.data, ',', out) || !out.Commit().Ok())
      state.SkipWithError("write failed");
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_LikelihoodPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScoringPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteScoredCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
