// The iteration loop: step-halving, the iteration limit, the convergence
// criteria, the hybrid switch, progress reports, cancellation and test mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ProgressListener.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/optimizer/QVRReporter.h"
#include "host/math/MCStopProcessor.h"
#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

// Every report: iteration, step-halvings, log-likelihood, and which
// information the optimizer used for it.
struct Recorder : QVR::ProgressListener {
  // When set, each report also records whether the optimizer used the expected information; tests
  // that register the recorder only through the settings leave this null, so fvExpected stays
  // empty there.
  const QVROptimizerForQVRM* fpOptimizer = nullptr;
  std::vector<int32_t> fvIterations;
  std::vector<double> fvLogLike;
  std::vector<bool> fvExpected;
  void OnProgress(const QVR::ProgressReport& report) override {
    fvIterations.push_back(report.GetIntValue(QVR::QVRReporter::kIterNum));
    fvLogLike.push_back(report.GetDoubleValue(QVR::QVRReporter::kLogLike));
    if (fpOptimizer != nullptr) fvExpected.push_back(fpOptimizer->IsExpectedHessian());
  }
};

// Poisson counts on an intercept and one covariate (columns y, x).
std::vector<MCCommon::Record> PoissonRecords(int n, double scale) {
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < n; ++i) {
    // x runs evenly from −1 to 1 in steps of 2/(n − 1), so n must be at least 2.
    const double x = -1.0 + 2.0 * i / (n - 1);
    const double mu = scale * std::exp(0.4 + 0.8 * x);
    // The count is μ rounded to the nearest integer after a shift of up to ±0.3 from the sine, so
    // it scatters around the mean curve; for example, i = 0 with scale 3 gives x = −1, μ ≈ 2.011
    // and y = floor(2.511) = 2.
    records.push_back(MCCommon::Record{std::floor(mu + 0.5 + 0.3 * std::sin(7.0 * i)), x});
  }
  return records;
}

// Column 0 is the response; column 1 is declared as a covariate and also as its own model effect.
// Without it the model has only the intercept, and the scale stays fixed.
QVR::QVRSettings PoissonSettings(bool covariate = true) {
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  if (covariate) {
    s.AddCovariate(1);
    QVR::QVRModelEffect x;
    x.AddCovariate(1);
    s.AddModelEffect(x);
  }
  s.SetDistribution(DistributionType::Poisson);
  s.SetLink(LinkType::Log);
  s.SetScaleType(QVR::ScaleType::Fixed);
  SetEstimation(s);
  return s;
}

// adjust runs before the FittedModel is built, so its changes to the settings reach the fit.
FittedModel FixtureModel(const std::string& name, const std::function<void(QVR::QVRSettings&)>& adjust = {}) {
  const nlohmann::json fixture = ReadFixture(name);
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  QVR::QVRSettings s = FixtureSettings(fixture["model"], csv);
  if (adjust) adjust(s);
  return FittedModel(s, csv.fvRecords);
}

TEST(OptimizerIteration, StepHalvingExhaustionRestoresThePreviousIteration) {
  // From β0 = −5 (μ = e^−5 against a mean count of 1) the Newton step is
  // about +147; two halvings still overshoot to a far lower log-likelihood.
  std::vector<MCCommon::Record> records;
  // The eight counts sum to 8, so the mean is 1 and the maximum is at β0 = 0.
  const double ys[] = {0, 1, 2, 1, 0, 2, 1, 1};
  for (const double y : ys) records.push_back(MCCommon::Record{y, 0.0});
  QVR::QVRSettings s = PoissonSettings(false);
  // The step is about (8 − 8e^−5)/(8e^−5) = e^5 − 1 ≈ 147. Two halvings still move β0 to about
  // 31.9, where −8e^β0 dominates the log-likelihood.
  s.SetMaxStepHalving(2);
  s.SetInitParams({-5.0});
  FittedModel fit(s, records);
  ASSERT_FALSE(fit.Fit().IsError());
  const QVROptimizerForQVRM& opt = fit.Opt();
  EXPECT_EQ(opt.GetStopping(), QVR::QVRStoppingCriterion::MaxStepHalving);
  EXPECT_TRUE(HasWarning(opt, ErrorCode::StepHalvingProblem));
  EXPECT_EQ(opt.GetNIterations(), 1);
  EXPECT_EQ(opt.GetNStepHalvings(), 2);
  ASSERT_EQ(opt.GetOriginalEstimates().size(), 1u);
  // After halving runs out, the estimates are exactly the start and not a partial step.
  EXPECT_DOUBLE_EQ(opt.GetOriginalEstimates()[0], -5.0);
  // Poisson kernel at β0: Σy·β0 − n·e^β0 = 8·(−5) − 8e^−5.
  EXPECT_NEAR(opt.GetLogLikelihood(), 8.0 * -5.0 - 8.0 * std::exp(-5.0), 1e-12);
  // The gradient is the one of β0: Σ(y − μ).
  EXPECT_NEAR(opt.GetGradient()[0], 8.0 - 8.0 * std::exp(-5.0), 1e-12);

  // With enough halvings the same start converges.
  s.SetMaxStepHalving(10);
  FittedModel more(s, records);
  ASSERT_FALSE(more.Fit().IsError());
  EXPECT_EQ(more.Opt().GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_NEAR(more.Opt().GetOriginalEstimates()[0], 0.0, 1e-8);  // log of the mean count 1
}

TEST(OptimizerIteration, MaxIterZeroKeepsTheInitialValues) {
  QVR::QVRSettings s = PoissonSettings();
  // With no iterations allowed, the only progress report is the one for iteration 0.
  s.SetMaxIter(0);
  Recorder recorder;
  s.SetModelListener(&recorder);
  const std::vector<MCCommon::Record> records = PoissonRecords(40, 3.0);
  FittedModel fit(s, records);
  ASSERT_TRUE(fit.Fit().IsOK());
  const QVROptimizerForQVRM& opt = fit.Opt();
  EXPECT_EQ(opt.GetNIterations(), 0);
  EXPECT_EQ(opt.GetStopping(), QVR::QVRStoppingCriterion::NoneSatisfied);
  EXPECT_TRUE(opt.IsEstimationDone());
  EXPECT_EQ(recorder.fvIterations, std::vector<int32_t>{0});
  // The estimates are the weighted least-squares step from the response.
  FittedModel other(s, records);
  QVRPreStatFactory pre(*other.fpDesignMatrix);
  QVRStatus status;
  pre.InitialBeta(status, 1.0);
  ASSERT_TRUE(status.IsOK());
  std::vector<double> original;
  // The starting β is in the design matrix's coordinates; ComputeRV maps it back to the original
  // ones before the comparison.
  other.fpDesignMatrix->GetTransformR().ComputeRV(pre.GetBeta(), original);
  ASSERT_EQ(original.size(), 2u);
  EXPECT_NEAR(opt.GetOriginalEstimates()[0], original[0], 1e-12);
  EXPECT_NEAR(opt.GetOriginalEstimates()[1], original[1], 1e-12);
}

TEST(OptimizerIteration, IterationLimit) {
  QVR::QVRSettings s = PoissonSettings();
  s.SetMaxIter(1);
  FittedModel fit(s, PoissonRecords(40, 3.0));
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::MaxIterations);
  EXPECT_EQ(fit.Opt().GetNIterations(), 1);
  // Reaching the limit before convergence also adds this warning.
  EXPECT_TRUE(HasWarning(fit.Opt(), ErrorCode::LoopIterLargeMaxIter));
  EXPECT_TRUE(fit.Opt().IsEstimationDone());
}

TEST(OptimizerIteration, RelativeLogLikelihoodConvergence) {
  // Large counts give |ℓ| in the tens of thousands: the relative criterion
  // stops while the absolute change is still above the tolerance.
  const double tol = 1e-9;
  QVR::QVRSettings s = PoissonSettings();
  s.SetLLConvTol(tol);
  s.SetLLConvType(QVR::ConvergenceType::Relative);
  // A parameter tolerance of zero leaves the log-likelihood change to decide the stop.
  s.SetParamConvTol(0.0);
  s.SetLLFuncType(QVR::LogLikeType::Kernel);
  s.SetInitParams({5.0, 0.5});
  Recorder recorder;
  s.SetModelListener(&recorder);
  FittedModel fit(s, PoissonRecords(200, 400.0));
  ASSERT_FALSE(fit.Fit().IsError());
  const std::vector<double>& ll = recorder.fvLogLike;
  const size_t last = ll.size() - 1;
  ASSERT_GE(last, 2u) << static_cast<int32_t>(fit.Opt().GetStopping()) << " " << ll[0] << " " << ll[last] << " "
                      << fit.Opt().GetWarnings().size();
  // The relative change is |ℓi − ℓi−1| / (|ℓi−1| + 1e-6). For example, a change of 0.01 at ℓ =
  // −20000 gives 5e-7.
  auto ratio = [&ll](size_t i) { return std::fabs(ll[i] - ll[i - 1]) / (std::fabs(ll[i - 1]) + 1e-6); };
  EXPECT_LT(ratio(last), tol);
  // No earlier report met the criterion, so the loop stopped at the first one that did.
  for (size_t i = 1; i < last; ++i) EXPECT_GE(ratio(i), tol) << i;
  EXPECT_GT(std::fabs(ll[last] - ll[last - 1]), tol);
  // The relative criterion may be met while the Hessian condition is not, so either stopping code
  // is accepted.
  EXPECT_TRUE(fit.Opt().GetStopping() == QVR::QVRStoppingCriterion::Converged ||
              fit.Opt().GetStopping() == QVR::QVRStoppingCriterion::HessianConvergenceNotMet);
}

TEST(OptimizerIteration, HybridUsesFisherScoringForItsFirstIterations) {
  FittedModel fit = FixtureModel("binomial_probit_birthwt", [](QVR::QVRSettings& s) {
    s.SetFisherIters(3);
    // Ten zeros, one for each parameter of this fixture, so the fit starts well away from the
    // maximum.
    s.SetInitParams(std::vector<double>(10, 0.0));
  });
  Recorder recorder;
  // Giving the recorder the optimizer makes it log which information each report used. The
  // listener goes on the optimizer itself after the model is built.
  recorder.fpOptimizer = fit.fpOptimizer.get();
  fit.Opt().SetListener(&recorder);
  ASSERT_FALSE(fit.Fit().IsError());
  ASSERT_GE(recorder.fvExpected.size(), 5u);
  EXPECT_EQ(recorder.fvIterations[0], 0);
  for (size_t i = 0; i < recorder.fvExpected.size(); ++i)
    EXPECT_EQ(recorder.fvExpected[i], recorder.fvIterations[i] <= 3) << recorder.fvIterations[i];
}

TEST(OptimizerIteration, ConvergenceUnderFisherScoringMovesOnToNewtonRaphson) {
  // A non-canonical link converged with the expected information takes one
  // more iteration with the observed one; a canonical link does not.
  for (const char* name : {"binomial_probit_birthwt", "binomial_logit_birthwt"}) {
    SCOPED_TRACE(name);
    // The logit link is the binomial's canonical one, where expected and observed information
    // agree.
    const bool canonical = std::string(name).find("logit") != std::string::npos;
    // With 1000 Fisher iterations, Fisher scoring runs until convergence.
    FittedModel fit = FixtureModel(name, [](QVR::QVRSettings& s) { s.SetFisherIters(1000); });
    Recorder recorder;
    recorder.fpOptimizer = fit.fpOptimizer.get();
    fit.Opt().SetListener(&recorder);
    ASSERT_FALSE(fit.Fit().IsError());
    EXPECT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::Converged);
    const size_t n = recorder.fvExpected.size();
    ASSERT_GE(n, 3u);
    // Only the probit fit's last report comes from the observed information, after the extra
    // Newton-Raphson iteration.
    EXPECT_EQ(recorder.fvExpected[n - 1], canonical);
    EXPECT_TRUE(recorder.fvExpected[n - 2]);
  }
}

TEST(OptimizerIteration, ReportsEveryHistoryFreqIterationsAndTheLast) {
  FittedModel fit = FixtureModel("negbin_fixed_quine", [](QVR::QVRSettings& s) {
    s.SetHistoryFreq(2);
    s.SetInitParams(std::vector<double>(11, 0.0));
  });
  Recorder recorder;
  fit.Opt().SetListener(&recorder);
  ASSERT_FALSE(fit.Fit().IsError());
  const int32_t n = fit.Opt().GetNIterations();
  ASSERT_GE(n, 4);
  std::vector<int32_t> expected;
  // Reports come at 0, 2, 4, … below n, then always at n: n = 5 gives 0, 2, 4, 5, and n = 4 gives
  // 0, 2, 4.
  for (int32_t i = 0; i < n; i += 2) expected.push_back(i);
  expected.push_back(n);
  EXPECT_EQ(recorder.fvIterations, expected);
}

TEST(OptimizerIteration, StopRequestEndsTheFitWithTheCancelCode) {
  // The stop processor answers "stop" from its n-th poll on: at once, and
  // inside a later data pass (polled between its chunks of 10 records).
  struct CountingStop : MCStopProcessor {
    int fPolls = 0;
    int fStopAt;
    explicit CountingStop(int stopAt) : fStopAt(stopAt) {}
    // Each poll counts, and from the fStopAt-th poll onward every answer is "stop".
    bool IsStopped() override { return ++fPolls >= fStopAt; }
  };
  // stopAt 1 stops at the first poll. With chunks of 10 on 100 records, a pass polls about 10
  // times, so 25 stops inside a later pass.
  for (const int stopAt : {1, 25}) {
    CountingStop stop(stopAt);
    FittedModel fit(PoissonSettings(), PoissonRecords(100, 3.0));
    fit.fSettings.SetStopProcessor(&stop);
    fit.fSettings.SetPassChunkRecords(10);
    // The optimizer is built again from the same design matrix after the stop processor and chunk
    // size are set.
    fit.fpOptimizer = std::make_unique<QVROptimizerForQVRM>(*fit.fpDesignMatrix);
    const QVRStatus status = fit.Fit();
    EXPECT_TRUE(status.IsCancelled()) << stopAt << " " << status.GetCode();
    EXPECT_FALSE(fit.Opt().IsEstimationDone());
    EXPECT_GE(stop.fPolls, stopAt);
  }
}

TEST(OptimizerIteration, ScaleAndKBothEstimatedIsAnError) {
  // This fixture already estimates k, so also estimating the scale by maximum likelihood is
  // rejected before estimation finishes.
  FittedModel fit = FixtureModel("negbin_mle_quine", [](QVR::QVRSettings& s) { s.SetScaleType(QVR::ScaleType::MLE); });
  EXPECT_TRUE(fit.Fit().HasCode(ErrorCode::ScaleAndKBothMle));
  EXPECT_TRUE(fit.fFitStatus.IsError());
  EXPECT_FALSE(fit.Opt().IsEstimationDone());
}

TEST(OptimizerIteration, TestModeStopsOnTheLogLikelihoodAlone) {
  // Test mode ignores the parameter criterion and stops as the absolute
  // log-likelihood criterion with the tests' tolerance does.
  const double tol = 1e-3;
  QVR::QVRSettings s = PoissonSettings();
  s.SetTestConvTol(tol);
  s.SetInitParams({0.0, 0.0});
  Recorder recorder;
  s.SetModelListener(&recorder);
  const std::vector<MCCommon::Record> records = PoissonRecords(60, 5.0);
  // The third argument turns on test mode for this model.
  FittedModel test(s, records, true);
  ASSERT_FALSE(test.Fit().IsError());
  EXPECT_EQ(test.Opt().GetStopping(), QVR::QVRStoppingCriterion::Converged);
  ASSERT_FALSE(recorder.fvLogLike.empty());
  // Test rows carry the log-likelihood in the form the settings show (full).
  QVRStatus post;
  ASSERT_FALSE(test.Opt().PostEstimation(post, false, 0.0).IsError());
  EXPECT_NEAR(recorder.fvLogLike.back(), test.Opt().GetFullLogLikelihood(),
              1e-10 * std::fabs(test.Opt().GetFullLogLikelihood()));

  QVR::QVRSettings byLogLike = s;
  // Removing the listener keeps the recorder holding only the test-mode fit's reports.
  byLogLike.SetModelListener(nullptr);
  byLogLike.SetLLConvTol(tol);
  byLogLike.SetParamConvTol(0.0);
  // This fit uses an absolute log-likelihood tolerance equal to the test tolerance and no
  // parameter criterion, so it should stop after the same number of iterations as test mode.
  FittedModel same(byLogLike, records);
  ASSERT_FALSE(same.Fit().IsError());
  EXPECT_EQ(same.Opt().GetNIterations(), test.Opt().GetNIterations());
  FittedModel normal(s, records);
  ASSERT_FALSE(normal.Fit().IsError());
  // The ordinary criteria of s are stricter than test mode's, so the ordinary fit takes more
  // iterations.
  EXPECT_GT(normal.Opt().GetNIterations(), test.Opt().GetNIterations());
}

} // namespace
