// PRINT decides which tables a split group gets: every builder is run, in
// the order of the output, on complete results, and the tables made are
// those the parsed command's PRINT keywords (or their defaults) ask for.
#include <gtest/gtest.h>

#include "KVLParseFixture.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/command/KVLSettingsConversion.h"
#include "frontend/tables/KVLTableCaseProcessing.h"
#include "frontend/tables/KVLTableCovariances.h"
#include "frontend/tables/KVLTableEstimableFunctions.h"
#include "frontend/tables/KVLTableGoodnessOfFit.h"
#include "frontend/tables/KVLTableGradientHessian.h"
#include "frontend/tables/KVLTableIterationHistory.h"
#include "frontend/tables/KVLTableLagrange.h"
#include "frontend/tables/KVLTableModelEffects.h"
#include "frontend/tables/KVLTableModelInformation.h"
#include "frontend/tables/KVLTableNotes.h"
#include "frontend/tables/KVLTableOmnibus.h"
#include "frontend/tables/KVLTableParameterEstimates.h"
#include "frontend/tables/KVLTableVariableInformation.h"
#include "engine/optimizer/QVRReporter.h"
#include "inference/QVROutputStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Texts = std::vector<std::string>;

// Results of y on a and x with a fixed scale, complete enough for every table.
struct Results {
  // The constructor fixes the scale on these settings, and every builder's context is made from
  // them; the settings parsed from the command reach only the Model Information table.
  QVR::QVRSettings fSettings = NormalSettings();
  std::vector<QVRRegrParameter> fvParameters = NormalParameters();
  KVLColumnLabels fLabels = Labels();
  QVROutputStats fStats;
  // fStats keeps raw pointers to fHessian and fTypeIII, so a Results must stay where it was built:
  // a copy's fStats would still point into the original object.
  MCSymMatrix fHessian{5};
  QVRModelTestStats fTypeIII;
  MCRectMatrix fGEF;
  // One factor, kA with three levels and no response categories; the constructor adds a single
  // case so the categorical table has a row to show.
  QVRFactorCounts fCounts{{kA}, {3}, 0};
  KVLIterationData fHistory;

  Results() {
    fSettings.SetScaleType(QVR::ScaleType::Fixed);
    // Six parameter stats, each with estimate 0.5, while the covariance, correlation, redundancy,
    // Hessian and gradient below are all sized five.
    for (int j = 0; j < 6; ++j) {
      QVRRegrParameterStats s;
      s.fEstimate = 0.5;
      fStats.fParamStats.push_back(s);
    }
    fStats.fCovariance.SetNRows(5);
    fStats.fCorrelation.SetNRows(5);
    fStats.fRedundancy = MCBitSet(5, true);
    fStats.fpHessianMatrix = &fHessian;
    fStats.fGradientVector.assign(5, 0.0);
    fStats.fLagrangeMultDist = 1.0;
    fStats.fOmnibusDF = 3;
    fStats.fDataStats.fvCovariates.resize(1);
    fStats.fDataStats.fvCovariates[0].fVarIndex = kX;
    // Two Type III effects, each with a one-row L over five columns and row index 2; the LMATRIX
    // case builds its table from them.
    for (int e = 0; e < 2; ++e) {
      QVREffectTestResult r;
      r.fL.AddRow(std::vector<double>{0, 1, 0, 0, 0});
      r.fvRowIndices = {2};
      fTypeIII.Add(std::move(r));
    }
    fStats.fpTypeIIIModelTestStats = &fTypeIII;
    fGEF.AddRow(std::vector<double>{1, 0, 0, 0, 0});
    const int32_t code = 0;
    // Response -1 with no dependent categories, frequency weight 1.
    fCounts.Add(&code, -1, 1.0);
    // One progress report goes into fHistory so the iteration history has a row; the arguments are
    // used as they stand.
    QVR::QVRReporter report(0);
    report.FillEstimation(0, 0, 1.0, MCMV::gMissingValue, -10.0, 0, {0, 0, 0, 0, 0}, 0, true);
    fHistory.OnProgress(report);
  }
};

// Every table builder in the order of the output, with the tables it made.
Texts TablesFor(std::string_view command) {
  const kvltest::ParseResult parse = kvltest::Parse(command);
  // EXPECT keeps the test running on a failed parse, and returning an empty list then makes the
  // case's comparison fail as well, except for PRINT NONE.
  EXPECT_TRUE(parse.fbOk) << command << "\n" << kvltest::Describe(parse.fvMessages);
  if (!parse.fbOk) return {};
  const KVLValidSpecs& specs = *parse.fpSpecs;
  MCStopProcessor stop;
  QVR::QVRSettings runSettings;
  // The identity lambda maps each variable index to itself.
  KVLSettingsConversion::FillSettings(specs, [](int i) { return i; }, &stop, runSettings);

  const Results r;
  const KVLTableContext context = Context(specs, r.fSettings, r.fLabels, r.fvParameters);
  // No events count, so the dependent is not an events/trials one.
  const QVRDataSummary data{&r.fStats.fDataStats, &r.fCounts, nullptr};
  Output out;
  BpProcedure& p = out.fProcedure;
  // Builders run in output order, so each expected list must follow this order.
  KVLTableNotes::AddDataHandling(p, specs);
  KVLTableModelInformation::Make(p, specs, runSettings, kvltest::Dictionary());
  KVLTableCaseProcessing::Make(p, specs, KVLCaseCounts{10, 0, 10, 0});
  KVLTableVariableInformation::MakeCategorical(p, context, data);
  KVLTableVariableInformation::MakeContinuous(p, context, data);
  KVLTableIterationHistory::Make(p, context, r.fHistory, QVR::QVRStoppingCriterion::Converged, r.fStats.fRedundancy);
  KVLTableGradientHessian::Make(p, context, r.fStats);
  KVLTableLagrange::Make(p, context, r.fStats);
  KVLTableGoodnessOfFit::Make(p, context, r.fStats);
  KVLTableOmnibus::Make(p, context, r.fStats);
  KVLTableModelEffects::Make(p, context, r.fStats.fpTypeIModelTestStats, r.fStats.fpTypeIIIModelTestStats);
  KVLTableParameterEstimates::Make(p, context, r.fStats);
  KVLTableCovariances::MakeCovariances(p, context, r.fStats);
  KVLTableCovariances::MakeCorrelations(p, context, r.fStats);
  KVLTableEstimableFunctions::MakeGeneral(p, context, r.fGEF, r.fStats.fRedundancy);
  KVLTableEstimableFunctions::MakeType(p, context, r.fStats.fpTypeIIIModelTestStats, true);
  // No expected list ends in a notes table, so for these commands AddFiles makes no separate one.
  KVLTableNotes::AddFiles(p, specs);
  // front() needs at least one table; Notes is expected first for every command and is dropped so
  // a case lists only what PRINT picks.
  Texts ids = out.TableIds();
  EXPECT_EQ(ids.front(), "Notes") << command;  // the notes whatever PRINT says
  ids.erase(ids.begin());
  return ids;
}

TEST(TablesPrint, EachKeywordMakesItsTables) {
  const std::string model = "KORVEL y BY a WITH x /MODEL a x ";
  // The empty PRINT gives the defaults, eight tables; some keywords make two tables, as HISTORY(5)
  // gives the history and the gradient/Hessian.
  const std::pair<std::string, Texts> cases[] = {
      {"",
       {"ModelInformation", "CaseProcessingSummary", "CategoricalVariableInformation", "ContinuousVariableInformation",
        "GoodnessOfFit", "OmnibusTest", "TestsOfModelEffects", "ParameterEstimates"}},
      {"/PRINT NONE", {}},
      {"/PRINT MODELINFO CPS", {"ModelInformation", "CaseProcessingSummary"}},
      {"/PRINT DESCRIPTIVES", {"CategoricalVariableInformation", "ContinuousVariableInformation"}},
      {"/PRINT HISTORY(5)", {"IterationHistory", "GradientVectorAndHessianMatrix"}},
      {"/CRITERIA SCALE=2 /PRINT LAGRANGE", {"LagrangeMultiplierTest"}},
      {"/PRINT FIT", {"GoodnessOfFit"}},
      {"/PRINT SUMMARY", {"OmnibusTest", "TestsOfModelEffects"}},
      {"/PRINT SOLUTION(EXPONENTIATED)", {"ParameterEstimates"}},
      {"/PRINT COVB", {"CovariancesOfParameterEstimates"}},
      {"/PRINT CORB", {"CorrelationsOfParameterEstimates"}},
      {"/PRINT GEF", {"GeneralEstimableFunction"}},
      {"/PRINT LMATRIX", {"TypeIOrIIIEstimableFunctions"}},
  };
  // model ends with a space, so each PRINT string joins it as a separate subcommand.
  for (const auto& [print, expected] : cases) EXPECT_EQ(TablesFor(model + print), expected) << print;
}

} // namespace
