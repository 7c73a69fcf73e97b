// Times a whole Poisson fit through the component's C++ API: the design
// matrix's first pass over the records in memory, the estimation and the
// post-estimation statistics, on a CSV with columns y, f1, f2, f3 (factor
// codes 0..9) and x1, x2 (covariates), as bench/compare_glm_fit.sh writes it.
// Reading the CSV is not timed (R's glm is timed on a data frame in memory).
//
//   bench_glm_fit data.csv [repetitions]
//
// Prints one "name value" line per figure: the best time of the repetitions
// in seconds, the iterations, the deviance and the log-likelihood.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_poisson_settings.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"

namespace {

std::vector<MCCommon::Record> ReadCsv(const char* path) {
  std::vector<MCCommon::Record> records;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  std::vector<double> values;
  while (std::getline(in, line)) {
    values.clear();
    const char* p = line.c_str();
    char* end = nullptr;
    while (*p != '\0') {
      values.push_back(std::strtod(p, &end));
      p = *end == ',' ? end + 1 : end;
      if (end == p && *p != '\0') break;
    }
    records.emplace_back(values);
  }
  return records;
}

QVR::QVRSettings PoissonSettings() {
  // Columns: 0 y, 1-3 factors, 4-5 covariates. Default criteria of the
  // command: hybrid with one Fisher step, parameter convergence 1e-6.
  QVR::QVRSettings s;
  s.SetDependent(0);
  for (int f = 1; f <= 3; ++f) s.AddFactor(f, 10);
  s.AddCovariate(4);
  s.AddCovariate(5);
  for (int column = 1; column <= 5; ++column) {
    QVR::QVRModelEffect effect;
    if (column <= 3) {
      effect.AddFactor(column);
    } else {
      effect.AddCovariate(column);
    }
    s.AddModelEffect(effect);
  }
  SetBenchPoissonEstimation(s);
  return s;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s data.csv [repetitions]\n", argv[0]);
    return 2;
  }
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<MCCommon::Record> records = ReadCsv(argv[1]);
  const QVR::QVRSettings settings = PoissonSettings();
  double best = 1e300;
  double bestFit = 1e300;
  int32_t iterations = 0;
  int32_t stoppingCode = 0;
  size_t nWarnings = 0;
  double deviance = 0.0;
  double loglike = 0.0;
  for (int r = 0; r < repetitions; ++r) {
    MCCommon::MemoryRecordIter iterator(records);
    const auto start = std::chrono::steady_clock::now();
    QVRDesignMatrix dm(settings);
    QVR::QVRStatus status;
    if (dm.ReadRecords(status, &iterator).IsError()) {
      std::fprintf(stderr, "reading the records failed: %u\n", status.GetCode());
      return 1;
    }
    const auto fitStart = std::chrono::steady_clock::now();
    QVROptimizerForQVRM optimizer(dm);
    if (optimizer.Fit(status).IsError() || optimizer.PostEstimation(status, false, 0.0).IsError()) {
      std::fprintf(stderr, "the fit failed: %u\n", status.GetCode());
      return 1;
    }
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
    bestFit = std::min(bestFit, std::chrono::duration<double>(stop - fitStart).count());
    iterations = optimizer.GetNIterations();
    stoppingCode = static_cast<int>(optimizer.GetStopping());
    nWarnings = optimizer.GetWarnings().size();
    deviance = optimizer.GetDeviance();
    loglike = optimizer.GetFullLogLikelihood();
  }
  std::printf("records %zu\n", records.size());
  std::printf("korvel_seconds %.4f\n", best);
  std::printf("korvel_fit_only_seconds %.4f\n", bestFit);
  std::printf("korvel_iterations %d\n", iterations);
  std::printf("korvel_stopping_code %d\n", stoppingCode);
  std::printf("korvel_warnings %zu\n", nWarnings);
  std::printf("korvel_deviance %.10g\n", deviance);
  std::printf("korvel_loglik %.10g\n", loglike);
  return 0;
}
