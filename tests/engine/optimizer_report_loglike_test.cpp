// The log-likelihood of the iteration reports: the full log-likelihood
// (kernel + the families' constant at the iteration's φ and k) when the
// settings ask for the full form, the kernel otherwise, while the iterations
// themselves (judged on the kernel) stay the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ProgressListener.h"
#include "engine/optimizer/QVRReporter.h"
#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;

struct Recorder : QVR::ProgressListener {
  std::vector<int32_t> fvIterations;
  std::vector<double> fvLogLike;
  void OnProgress(const QVR::ProgressReport& report) override {
    fvIterations.push_back(report.GetIntValue(QVR::QVRReporter::kIterNum));
    fvLogLike.push_back(report.GetDoubleValue(QVR::QVRReporter::kLogLike));
  }
};

struct RecordedFit {
  Recorder fRecorder;
  double fKernel = MCMV::gMissingValue;
  double fFull = MCMV::gMissingValue;
  double fConstant = MCMV::gMissingValue;
};

// Fits the fixture's model with every iteration reported, then runs the
// post-estimation that forms the final full log-likelihood.
void FitAndRecord(const std::string& name, QVR::LogLikeType type, RecordedFit& run) {
  const nlohmann::json fixture = ReadFixture(name);
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  QVR::QVRSettings settings = FixtureSettings(fixture["model"], csv);
  settings.SetLLFuncType(type);
  settings.SetModelListener(&run.fRecorder);
  FittedModel fit(settings, csv.fvRecords);
  ASSERT_TRUE(fit.fReadStatus.IsOK());
  ASSERT_FALSE(fit.Fit().IsError());
  ASSERT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::Converged);
  QVR::QVRStatus post;
  ASSERT_FALSE(fit.Opt().PostEstimation(post, false, 0.0).IsError());
  run.fKernel = fit.Opt().GetLogLikelihood();
  run.fFull = fit.Opt().GetFullLogLikelihood();
  run.fConstant = fit.Opt().GetLogLikelihoodConstant();
}

void ExpectRelative(double actual, double expected, double tolerance) {
  EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "relative tolerance " << tolerance;
}

class OptimizerReportLogLike : public ::testing::TestWithParam<std::string> {};

// Under the full form the last report equals the fit's final full
// log-likelihood (and R's logLik); under the kernel form it equals the
// kernel. The two runs make the same iterations, and every full report is
// the kernel report shifted by the constant (φ-free for these families).
TEST_P(OptimizerReportLogLike, FullOrKernelAsTheSettingsAsk) {
  const nlohmann::json fixture = ReadFixture(GetParam());
  RecordedFit full;
  RecordedFit kernel;
  FitAndRecord(GetParam(), QVR::LogLikeType::Full, full);
  FitAndRecord(GetParam(), QVR::LogLikeType::Kernel, kernel);
  if (HasFatalFailure()) return;

  ASSERT_FALSE(full.fRecorder.fvLogLike.empty());
  ASSERT_EQ(full.fRecorder.fvIterations, kernel.fRecorder.fvIterations);
  ASSERT_FALSE(MCMV::IsMissing(full.fFull));
  ASSERT_GT(std::fabs(full.fConstant), 1.0);  // the two forms differ visibly

  ExpectRelative(full.fRecorder.fvLogLike.back(), full.fFull, 1e-9);
  ExpectRelative(full.fRecorder.fvLogLike.back(), fixture["fit"]["log_likelihood"].get<double>(), 1e-6);
  ExpectRelative(kernel.fRecorder.fvLogLike.back(), kernel.fKernel, 1e-9);
  ExpectRelative(kernel.fRecorder.fvLogLike.back(), fixture["fit"]["log_likelihood_kernel"].get<double>(), 1e-6);

  for (size_t i = 0; i < full.fRecorder.fvLogLike.size(); ++i) {
    ASSERT_FALSE(MCMV::IsMissing(full.fRecorder.fvLogLike[i])) << "report " << i;
    EXPECT_NEAR(full.fRecorder.fvLogLike[i] - kernel.fRecorder.fvLogLike[i], full.fConstant,
                1e-9 * std::fabs(full.fConstant))
        << "report " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OptimizerReportLogLike,
                         ::testing::Values("poisson_log_warpbreaks", "gamma_log_cats"));

} // namespace
