// The cost of the constrained fits of Type III likelihood-ratio tests
// against the plain fit on the same data: a Poisson model with three effects
// (factors of 4 and 3 levels and a covariate) on 100,000 generated records
// in memory. Times the plain fit (estimation and post-estimation), then the
// Type III likelihood-ratio tests of the fitted model (one constrained fit
// per effect, started from the fit's weighted least-squares system), and
// prints the best of the repetitions of each, the time per constrained fit
// and its ratio to the plain fit.
//
//   bench_inference_lr [records] [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_poisson_settings.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"
#include "inference/QVRInference.h"
#include "inference/lr/QVRTypeIIILRStats.h"

namespace {

// Columns: 0 y, 1 a (4 levels), 2 b (3 levels), 3 x.
std::vector<MCCommon::Record> MakeRecords(int n) {
  std::mt19937_64 generator(20240611);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<MCCommon::Record> records;
  records.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int a = i % 4;
    const int b = (i / 4) % 3;
    const double x = uniform(generator);
    const double mu = std::exp(0.5 + 0.2 * a - 0.15 * b + 0.4 * x);
    std::poisson_distribution<int> poisson(mu);
    records.push_back(MCCommon::Record{static_cast<double>(poisson(generator)), static_cast<double>(a),
                                       static_cast<double>(b), x});
  }
  return records;
}

QVR::QVRSettings Settings() {
  // The command's default criteria.
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.AddFactor(1, 4);
  s.AddFactor(2, 3);
  s.AddCovariate(3);
  QVR::QVRModelEffect a;
  a.AddFactor(1);
  QVR::QVRModelEffect b;
  b.AddFactor(2);
  QVR::QVRModelEffect x;
  x.AddCovariate(3);
  for (const QVR::QVRModelEffect& e : {a, b, x}) s.AddModelEffect(e);
  SetBenchPoissonEstimation(s);
  s.SetAnalysisType(QVR::AnalysisType::TypeIII);
  s.SetChiSquareType(QVR::ChiSquareType::LikelihoodRatio);
  return s;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<MCCommon::Record> records = MakeRecords(n);
  const QVR::QVRSettings settings = Settings();
  MCCommon::MemoryRecordIter iterator(records);
  QVRDesignMatrix design(settings);
  QVR::QVRStatus status;
  if (design.ReadRecords(status, &iterator).IsError()) {
    std::fprintf(stderr, "reading the records failed: %u\n", status.GetCode());
    return 1;
  }
  double bestFit = 1e300;
  double bestTests = 1e300;
  int32_t iterations = 0;
  int32_t nEffects = 0;
  for (int r = 0; r < repetitions; ++r) {
    const auto fitStart = std::chrono::steady_clock::now();
    QVROptimizerForQVRM fit(design);
    if (fit.Fit(status).IsError() || fit.PostEstimation(status, false, 0.0).IsError()) {
      std::fprintf(stderr, "the fit failed: %u\n", status.GetCode());
      return 1;
    }
    bestFit = std::min(bestFit, Seconds(fitStart));
    iterations = fit.GetNIterations();

    QVRInference inference(fit);
    QVR::QVRWarningList warnings;
    inference.ComputeEffectTests(status, warnings);
    if (inference.GetTypeIIIModelTestStats() == nullptr) {
      std::fprintf(stderr, "no Type III hypotheses\n");
      return 1;
    }
    QVRTypeIIILRStats tests;
    const auto testStart = std::chrono::steady_clock::now();
    DoTypeIIILRTests(status, fit, *inference.GetTypeIIIModelTestStats(), inference.GetGoodnessOfFit().GetDegreesOfFreedom(),
                     tests);
    bestTests = std::min(bestTests, Seconds(testStart));
    nEffects = tests.GetNEffects();
    if (!status.IsOK()) {
      std::fprintf(stderr, "the tests failed: %u\n", status.GetCode());
      return 1;
    }
  }
  const double perFit = bestTests / std::max(1, nEffects);
  std::printf("records %d\n", n);
  std::printf("plain_fit_seconds %.6f\n", bestFit);
  std::printf("plain_fit_iterations %d\n", iterations);
  std::printf("type3_lr_seconds %.6f\n", bestTests);
  std::printf("constrained_fits %d\n", nEffects);
  std::printf("seconds_per_constrained_fit %.6f\n", perFit);
  std::printf("constrained_to_plain_ratio %.3f\n", perFit / bestFit);
  return 0;
}
