// The iteration-history listener and the main "Iteration History" table:
// rows from the component's reports (every n-th iteration and the last), the
// host counter once per row, and the table's columns and final-state notes,
// hand-made and from fits of the component.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/optimizer/QVROptimizer.h"
#include "engine/optimizer/QVRReporter.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableIterationHistory.h"
#include "inference/QVROutputStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Json = nlohmann::json;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;
constexpr double kM = MCMV::gMissingValue;

// One reporter is refilled for each report. The listener copies each report into its own row, so
// the first row keeps its values after the second fill.
TEST(TablesIteration, ListenerKeepsEveryReportedFieldAndCountsRows) {
  std::vector<std::pair<const int32_t*, int32_t>> calls;
  // The callback receives the listener's counter by reference and the row count. The test records
  // the counter's address, so it can check that every call passes the same object.
  KVLIterationData history([&calls](int32_t& counter, int32_t rows) { calls.push_back({&counter, rows}); });
  QVR::QVRReporter report(0);
  report.FillEstimation(0, 0, 1.5, 0.25, -120.5, 10, {0.1, 0.2}, 0, true);
  history.OnProgress(report);
  report.FillProfile(3, 1, 1.4, 0.3, -118.0, 20, {0.3, 0.4}, 2, false, false);
  history.OnProgress(report);

  ASSERT_EQ(history.GetNRows(), 2);
  const KVLIterationRow& first = history.GetRows()[0];
  EXPECT_EQ(first.iterNum, 0);
  EXPECT_EQ(first.stepHalving, 0);
  EXPECT_EQ(first.badCases, 0);
  EXPECT_EQ(first.goodCase, 1);
  EXPECT_EQ(first.loglike, -120.5);
  EXPECT_EQ(first.paramEstim, (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(first.scale, 1.5);
  EXPECT_EQ(first.distParameter, 0.25);
  const KVLIterationRow& last = *history.GetLastRow();
  EXPECT_EQ(last.iterNum, 3);
  EXPECT_EQ(last.badCases, 2);
  EXPECT_EQ(last.goodCase, 0);
  // Only FillProfile supplies upperBoundary. Its false argument reads as 0 here.
  EXPECT_EQ(last.upperBoundary, 0);
  EXPECT_EQ(last.paramEstim, (std::vector<double>{0.3, 0.4}));

  // One call per row, always with the listener's own counter.
  ASSERT_EQ(calls.size(), 2u);
  // The rows argument is the count after the new row is added: 1 after the first report, 2 after
  // the second.
  EXPECT_EQ(calls[0].second, 1);
  EXPECT_EQ(calls[1].second, 2);
  EXPECT_EQ(calls[0].first, calls[1].first);
}

// A default-constructed listener has no host counter. An empty ProgressReportVect still adds a
// row. Keys absent from the report read as -1 for integer fields, as missing for doubles, and as
// empty for the estimates.
TEST(TablesIteration, ListenerReadsUnknownKeysAsTheirDefaults) {
  KVLIterationData history;  // no host counter
  // Before any report there is no last row, so GetLastRow returns null rather than a dangling
  // reference.
  EXPECT_EQ(history.GetLastRow(), nullptr);
  history.OnProgress(QVR::ProgressReportVect());
  const KVLIterationRow& row = history.GetRows().front();
  EXPECT_EQ(row.iterNum, -1);
  EXPECT_EQ(row.goodCase, -1);
  EXPECT_TRUE(MCMV::IsMissing(row.loglike));
  EXPECT_TRUE(MCMV::IsMissing(row.scale));
  EXPECT_TRUE(row.paramEstim.empty());
}

// With history frequency 2, the expected rows are 0, 2, 4, … below n, plus n itself. For n = 5
// that is 0, 2, 4, 5. For n = 4 the loop stops at 2 and the final push adds 4, so no row repeats.
TEST(TablesIteration, ComponentReportsEveryNthIterationAndTheLast) {
  Fit fit(PoissonSettings(2), PoissonRecords());
  const int32_t n = fit.Optimizer().GetNIterations();
  ASSERT_GE(n, 3);
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < n; i += 2) expected.push_back(i);
  expected.push_back(n);
  EXPECT_EQ(fit.Iterations(), expected);
  // The host counter is called once for each history row.
  EXPECT_EQ(fit.fNCounterCalls, fit.fHistory.GetNRows());

  // The table of that history, in the component's own terms.
  auto specs = Specs({KVLPrintOption::History});
  const KVLColumnLabels labels = Labels();
  // The parameters come from the component rather than NormalParameters. Together with
  // stats.fRedundancy, this drops the aliased [a=High] from the columns below and selects the
  // "Redundant parameters..." form of the title note.
  const KVLTableContext context = Context(*specs, fit.fSettings, labels, fit.fpComponent->GetRegrParameters());
  const QVROutputStats& stats = fit.Stats();
  Output out;
  ASSERT_NE(KVLTableIterationHistory::Make(out.fProcedure, context, fit.fHistory, fit.Optimizer().GetStopping(),
                                           stats.fRedundancy),
            nullptr);
  const JTable t = out.Table("IterationHistory");
  EXPECT_EQ(t.Title(), "Iteration History");
  // The Poisson settings fix the scale at 1 and keep the distribution parameter unestimated, so no
  // column follows the parameters.
  EXPECT_EQ(t.Columns(), (Paths{{"Update Type"},
                                {"Number of Step-halvings"},
                                {"Log Likelihood"},
                                {"Parameter", "(Intercept)"},
                                {"Parameter", "[a=Low]"},
                                {"Parameter", "[a=2]"},
                                {"Parameter", "x"}}));
  ASSERT_EQ(t.Rows().size(), expected.size());
  EXPECT_EQ(t.Rows().front(), JTable::Path{"0"});
  EXPECT_EQ(t.Rows().back(), JTable::Path{std::to_string(n)});
  EXPECT_EQ(t.Cell({"0"}, {"Update Type"}), "Initial");
  EXPECT_EQ(t.Cell({"2"}, {"Update Type"}), "Newton");  // after the one Fisher step
  EXPECT_EQ(t.ColumnNotes({"Log Likelihood"}), (Texts{"The full log likelihood function is displayed."}));
  EXPECT_EQ(t.RowNotes({std::to_string(n)}), (Texts{"All convergence criteria are satisfied."}));
  EXPECT_TRUE(t.RowNotes({"0"}).empty());
  // The redundant form of the model note appears because the fit's redundancy set is passed to
  // Make.
  EXPECT_EQ(t.TitleNotes(), (Texts{"Redundant parameters... Dependent y Model (Intercept), a, x"}));
  // The last row holds the final estimates.
  const Json lastRow = t.RowCells({std::to_string(n)});
  // The first three cells are update type, step-halvings and log likelihood, so parameter j sits
  // at cell 3 + j. Estimate 3 ([a=High]) is aliased and has no column, so cell 6 (x) holds
  // estimate 4.
  for (int j : {0, 1, 2}) EXPECT_DOUBLE_EQ(lastRow[3 + j].get<double>(), stats.fParamEstimates[j]) << j;
  EXPECT_DOUBLE_EQ(lastRow[6].get<double>(), stats.fParamEstimates[4]);
}

TEST(TablesIteration, ClosedFormAndZeroIterationsSayHowTheEstimatesCame) {
  auto specs = Specs({KVLPrintOption::History});
  const KVLColumnLabels labels = Labels();
  {
    // Normal errors with the identity link give closed-form estimates, so the optimizer reports
    // NoIterations.
    Fit fit(NormalSettings(), PoissonRecords());
    EXPECT_EQ(fit.Optimizer().GetStopping(), QVR::QVRStoppingCriterion::NoIterations);
    const KVLTableContext context = Context(*specs, fit.fSettings, labels, fit.fpComponent->GetRegrParameters());
    Output out;
    KVLTableIterationHistory::Make(out.fProcedure, context, fit.fHistory, QVR::QVRStoppingCriterion::NoIterations, MCBitSet());
    const JTable t = out.Table("IterationHistory");
    EXPECT_EQ(t.RowNotes(t.Rows().back()), (Texts{"Final estimates in closed form ..."}));
    // The scale is estimated by maximum likelihood: its column follows the parameters.
    EXPECT_EQ(t.Columns().back(), JTable::Path{"(Scale)"});
  }
  {
    QVR::QVRSettings settings = PoissonSettings(1);
    // With no iterations allowed, only the initial row "0" is reported, and its note names the
    // zero maximum.
    settings.SetMaxIter(0);
    Fit fit(settings, PoissonRecords());
    const KVLTableContext context = Context(*specs, fit.fSettings, labels, fit.fpComponent->GetRegrParameters());
    Output out;
    KVLTableIterationHistory::Make(out.fProcedure, context, fit.fHistory, fit.Optimizer().GetStopping(),
                                   MCBitSet());
    const JTable t = out.Table("IterationHistory");
    EXPECT_EQ(t.Rows(), (Paths{{"0"}}));
    EXPECT_EQ(t.RowNotes({"0"}), (Texts{"The maximum number of iterations is zero."}));
  }
}

TEST(TablesIteration, InvalidCasesKernelLogLikelihoodAndEstimatedK) {
  auto specs = Specs({KVLPrintOption::Fit});  // no HISTORY: the driver forces the table
  QVR::QVRSettings settings = NormalSettings();
  settings.SetDistribution(QVR::DistributionType::NegativeBinomial);
  settings.SetDistParamType(QVR::DistParamType::MLE);
  settings.SetLink(QVR::LinkType::Power);
  settings.SetLinkParam(0.5);
  settings.SetScaleType(QVR::ScaleType::Fixed);
  settings.SetLLFuncType(QVR::LogLikeType::Kernel);
  settings.SetOptimMethod(QVR::OptimizationMethod::Fisher);
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  // NormalParameters lists all five parameters and no redundancy set is passed, so [a=High] gets a
  // column here. MLE for the negative binomial parameter adds its column, and the power link adds
  // the invalid-cases column.
  const KVLTableContext context = Context(*specs, settings, labels, params);

  KVLIterationData history;
  QVR::QVRReporter report(0);
  report.FillEstimation(0, 0, 1.0, 0.5, -50.0, 0, {1, 2, 3, 0, 5}, 0, true);
  history.OnProgress(report);
  // This row has 2 step-halvings, a missing log likelihood (a null cell), distribution parameter
  // 0.6 and 4 invalid cases.
  report.FillEstimation(1, 2, 1.0, 0.6, kM, 0, {1.5, 2, 3, 0, 5}, 4, false);
  history.OnProgress(report);

  Output out;
  EXPECT_EQ(KVLTableIterationHistory::Make(out.fProcedure, context, history, QVR::QVRStoppingCriterion::NoneSatisfied, MCBitSet()), nullptr);
  ASSERT_NE(KVLTableIterationHistory::Make(out.fProcedure, context, history, QVR::QVRStoppingCriterion::NoneSatisfied, MCBitSet(), true), nullptr);
  const JTable t = out.Table("IterationHistory");
  EXPECT_EQ(t.Columns(), (Paths{{"Update Type"},
                                {"Number of Step-halvings"},
                                {"Log Likelihood"},
                                {"Parameter", "(Intercept)"},
                                {"Parameter", "[a=Low]"},
                                {"Parameter", "[a=2]"},
                                {"Parameter", "[a=High]"},
                                {"Parameter", "x"},
                                {"(Negative binomial)"},
                                {"Number of Invalid Cases"}}));
  // "Scoring" comes from the Fisher method. The counts appear as JSON numbers (2.0, 4.0), and the
  // distribution parameter 0.6 follows the estimates.
  EXPECT_EQ(t.RowCells({"1"}), (Json{"Scoring", 2.0, nullptr, 1.5, 2.0, 3.0, 0.0, 5.0, 0.6, 4.0}));
  EXPECT_EQ(t.ColumnNotes({"Log Likelihood"}), (Texts{"The kernel of the log likelihood function is displayed."}));
  EXPECT_EQ(t.ColumnNotes({"Number of Invalid Cases"}), (Texts{"Cases invalid for Power (0.5) link function ..."}));
  EXPECT_EQ(t.TitleNotes(), (Texts{"Dependent y Model (Intercept), a, x"}));  // nothing left out
  EXPECT_TRUE(t.RowNotes({"1"}).empty());  // stopping code 0: no final state

  // A history with no rows makes no table, even when forced.
  Output empty;
  EXPECT_EQ(KVLTableIterationHistory::Make(empty.fProcedure, context, KVLIterationData(), QVR::QVRStoppingCriterion::Converged, MCBitSet(), true),
            nullptr);
}

TEST(TablesIteration, FinalStateNotes) {
  // Two stopping codes share the singular-Hessian text.
  const std::pair<QVR::QVRStoppingCriterion, const char*> cases[] = {
      {QVR::QVRStoppingCriterion::Converged, "All convergence criteria are satisfied."},
      {QVR::QVRStoppingCriterion::MaxStepHalving, "The maximum number of step-halvings was reached, no improvement."},
      {QVR::QVRStoppingCriterion::HessianNotPositiveDefinite, "The Hessian matrix is singular."},
      {QVR::QVRStoppingCriterion::SingularHessian, "The Hessian matrix is singular."},
      {QVR::QVRStoppingCriterion::SingularScaleHessian, "Hessian singular due to scale ..."},
      {QVR::QVRStoppingCriterion::PerfectFit, "Log likelihood for zero scale ..."},
      {QVR::QVRStoppingCriterion::MaxIterations, "The maximum number of iterations was reached but convergence was not achieved."},
      {QVR::QVRStoppingCriterion::LogLikelihoodToZero, "The log likelihood value is approaching zero."},
      {QVR::QVRStoppingCriterion::QuasiCompleteSeparation, "A quasi-complete separation may exist in the data."},
      {QVR::QVRStoppingCriterion::NoIterations, "Final estimates in closed form ..."},
      {QVR::QVRStoppingCriterion::HessianConvergenceNotMet, "All specified criteria satisfied, Hessian not ..."},
  };
  auto specs = Specs({KVLPrintOption::History});
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  KVLIterationData history;
  QVR::QVRReporter report(0);
  // Three rows, 0 to 2, with a missing distribution parameter. The final-state note belongs only
  // on the last row, "2".
  for (int i = 0; i < 3; ++i) {
    report.FillEstimation(i, 0, 1.0, kM, -10.0 + i, 0, {0, 0, 0, 0, 0}, 0, true);
    history.OnProgress(report);
  }
  for (const auto& [code, note] : cases) {
    // A fresh Output for each case keeps exactly one IterationHistory table, which Table needs.
    Output out;
    KVLTableIterationHistory::Make(out.fProcedure, Context(*specs, settings, labels, params), history, code,
                                   MCBitSet());
    const JTable t = out.Table("IterationHistory");
    EXPECT_EQ(t.RowNotes({"2"}), (Texts{note})) << static_cast<int>(code);
    EXPECT_TRUE(t.RowNotes({"1"}).empty()) << static_cast<int>(code);
  }
}

} // namespace
