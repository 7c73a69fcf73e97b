// Goodness of Fit, Omnibus Test, Lagrange Multiplier Test and the gradient
// and Hessian, built from hand-made statistics.
#include <gtest/gtest.h>

#include "frontend/tables/KVLTableGoodnessOfFit.h"
#include "frontend/tables/KVLTableGradientHessian.h"
#include "frontend/tables/KVLTableLagrange.h"
#include "frontend/tables/KVLTableOmnibus.h"
#include "inference/QVROutputStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Json = nlohmann::json;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;
constexpr double kM = MCMV::gMissingValue;

// The per-df ratios are given directly and match Value / df, for example 40.5 / 36 = 1.125 and
// 39.6 / 36 = 1.1.
QVROutputStats FitStats() {
  QVROutputStats s;
  s.fNDegFreedom = 36;
  s.fDeviance = 40.5;
  s.fScaleDeviance = 38.0;
  s.fDevianceByDegFreedom = 1.125;
  s.fPearsonChiSquare = 39.6;
  s.fScalePearsonChiSquare = 37.2;
  s.fPearsonChiSquareByDegFreedom = 1.1;
  s.fLogLikehood = -74.25;
  s.fLogLikehoodScaleFixed = -75.5;
  s.fAIC = 158.5;
  s.fAICC = 160.1;
  s.fBIC = 166.9;
  s.fCAIC = 171.9;
  return s;
}

// Holds everything a table context needs. Ctx reads the current members, so a test can change
// fSettings after construction and before calling Ctx.
struct Model {
  std::unique_ptr<KVLValidSpecs> fpSpecs;
  QVR::QVRSettings fSettings = NormalSettings();
  std::vector<QVRRegrParameter> fvParameters = NormalParameters();
  KVLColumnLabels fLabels = Labels();
  explicit Model(std::initializer_list<KVLPrintOption> print) : fpSpecs(Specs(print)) {}
  KVLTableContext Ctx() const { return Context(*fpSpecs, fSettings, fLabels, fvParameters); }
};

TEST(TablesFit, GoodnessOfFitWithMaximumLikelihoodScale) {
  Model m({KVLPrintOption::Fit});
  Output out;
  ASSERT_NE(KVLTableGoodnessOfFit::Make(out.fProcedure, m.Ctx(), FitStats()), nullptr);
  const JTable t = out.Table("GoodnessOfFit");
  EXPECT_EQ(t.Title(), "Goodness of Fit");
  EXPECT_EQ(t.Columns(), (Paths{{"Value"}, {"df"}, {"Value/df"}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Deviance"},
                             {"Scaled Deviance"},
                             {"Pearson Chi-Square"},
                             {"Scaled Pearson Chi-Square"},
                             {"Log Likelihood"},
                             {"Akaike's Information Criterion (AIC)"},
                             {"Finite Sample Corrected AIC (AICC)"},
                             {"Bayesian Information Criterion (BIC)"},
                             {"Consistent AIC (CAIC)"}}));
  EXPECT_EQ(t.TitleNotes(), (Texts{"Dependent y Model (Intercept), a, x",
                                   "Information criteria are in small-is-better form."}));
  EXPECT_EQ(t.RowCells({"Deviance"}), (Json{40.5, 36.0, 1.125}));
  // The scaled statistics show df but leave Value/df null.
  EXPECT_EQ(t.RowCells({"Scaled Deviance"}), (Json{38.0, 36.0, nullptr}));
  EXPECT_EQ(t.RowCells({"Pearson Chi-Square"}), (Json{39.6, 36.0, 1.1}));
  // Log likelihood and the information criteria have no df or ratio.
  EXPECT_EQ(t.RowCells({"Log Likelihood"}), (Json{-74.25, nullptr, nullptr}));
  // The note names the full log likelihood, which is what NormalSettings leaves in place.
  EXPECT_EQ(t.RowNotes({"Log Likelihood"}), (Texts{"Full log likelihood function displayed"}));
  EXPECT_EQ(t.RowCells({"Consistent AIC (CAIC)"}), (Json{171.9, nullptr, nullptr}));
}

TEST(TablesFit, GoodnessOfFitWithDevianceScaleAddsTheAdjustedLogLikelihood) {
  Model m({KVLPrintOption::Fit});
  m.fSettings.SetScaleType(QVR::ScaleType::Deviance);
  // With a Deviance scale, an "Adjusted Log Likelihood" row is inserted right after Log
  // Likelihood, making ten rows. The Kernel setting changes the first note.
  m.fSettings.SetLLFuncType(QVR::LogLikeType::Kernel);
  Output out;
  KVLTableGoodnessOfFit::Make(out.fProcedure, m.Ctx(), FitStats());
  const JTable t = out.Table("GoodnessOfFit");
  EXPECT_EQ(t.Rows()[4], JTable::Path{"Log Likelihood"});
  EXPECT_EQ(t.Rows()[5], JTable::Path{"Adjusted Log Likelihood"});
  EXPECT_EQ(t.Rows().size(), 10u);
  EXPECT_EQ(t.RowNotes({"Log Likelihood"}),
            (Texts{"Kernel log likelihood function displayed", "Log likelihood based on scale 1 ..."}));
  // The adjusted row takes its value from fLogLikehoodScaleFixed, which is -75.5.
  EXPECT_EQ(t.RowCells({"Adjusted Log Likelihood"}), (Json{-75.5, nullptr, nullptr}));
  EXPECT_EQ(t.RowNotes({"Adjusted Log Likelihood"}), (Texts{"Adjusted log likelihood based on estimated scale ..."}));
}

TEST(TablesFit, OmnibusTestNamesItsNullModel) {
  QVROutputStats stats;
  stats.fOmnibusDist = 12.5;
  stats.fOmnibusDF = 3;
  stats.fOmnibusSig = 0.0058;
  struct Case {
    const char* fName;
    // Each case changes only the settings it needs, starting from a fresh NormalSettings.
    std::function<void(QVR::QVRSettings&)> fSetUp;
    const char* fNote;
  };
  const Case cases[] = {
      {"intercept", [](QVR::QVRSettings&) {}, "Compares the fitted model against the intercept-only model."},
      {"no intercept", [](QVR::QVRSettings& s) { s.SetIntercept(false); },
       "Compares the fitted model against the null model."},
      {"ordinal",
       [](QVR::QVRSettings& s) {
         s.SetIntercept(false);
         s.SetDistribution(QVR::DistributionType::OrdinalMultinomial);
       },
       "Compares the fitted model against the thresholds-only model."},
  };
  for (const Case& c : cases) {
    Model m({KVLPrintOption::Summary});
    c.fSetUp(m.fSettings);
    Output out;
    ASSERT_NE(KVLTableOmnibus::Make(out.fProcedure, m.Ctx(), stats), nullptr) << c.fName;
    const JTable t = out.Table("OmnibusTest");
    EXPECT_EQ(t.Title(), "Omnibus Test");
    EXPECT_EQ(t.Columns(), (Paths{{"Likelihood Ratio Chi-Square"}, {"df"}, {"Sig."}}));
    // The table has one row with an empty label path; RowCells({}) selects it.
    EXPECT_EQ(t.Rows(), (Paths{{}}));
    EXPECT_EQ(t.RowCells({}), (Json{12.5, 3.0, 0.0058}));
    EXPECT_EQ(t.TitleNotes().back(), c.fNote) << c.fName;
  }
}

TEST(TablesFit, OmnibusTestWithAFailedNullModelShowsMissingCells) {
  Model m({KVLPrintOption::Summary});
  QVROutputStats stats;
  // Once the initial-model fit has failed, all three cells are null, and the footnote goes on the
  // chi-square cell.
  stats.fbOmnibusFailedInitModel = true;
  stats.fOmnibusDF = 3;  // whatever the component left, the failed test shows nothing
  Output out;
  KVLTableOmnibus::Make(out.fProcedure, m.Ctx(), stats);
  const JTable t = out.Table("OmnibusTest");
  EXPECT_EQ(t.RowCells({}), (Json{nullptr, nullptr, nullptr}));
  EXPECT_EQ(t.CellNotes({}, {"Likelihood Ratio Chi-Square"}), (Texts{"Initial model log-likelihood failed"}));

  // A test the component did not compute makes no table.
  Output none;
  // Default statistics give no table, and the separate Output confirms that nothing was added.
  EXPECT_EQ(KVLTableOmnibus::Make(none.fProcedure, m.Ctx(), QVROutputStats()), nullptr);
}

TEST(TablesFit, LagrangeTestOfAFixedScale) {
  Model m({KVLPrintOption::Lagrange});
  m.fSettings.SetScaleType(QVR::ScaleType::Fixed);
  m.fSettings.SetScaleValue(2.5);
  QVROutputStats stats;
  stats.fLagrangeMultDist = 4.2;
  stats.fLagrangeMultDF = 1;
  stats.fLagrangeMultSig = 0.04;
  Output out;
  ASSERT_NE(KVLTableLagrange::Make(out.fProcedure, m.Ctx(), stats), nullptr);
  const JTable t = out.Table("LagrangeMultiplierTest");
  EXPECT_EQ(t.Title(), "Lagrange Multiplier Test");
  EXPECT_EQ(t.Columns(), (Paths{{"Chi-Square"}, {"df"}, {"Sig."}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Scale Parameter"}}));
  EXPECT_EQ(t.RowCells({"Scale Parameter"}), (Json{4.2, 1.0, 0.04}));
  // The null value in the note, 2.5, comes from the settings' scale value.
  EXPECT_EQ(t.RowNotes({"Scale Parameter"}), (Texts{"Tests the null hypothesis that the scale parameter equals 2.5"}));
}

TEST(TablesFit, LagrangeTestOfTheAncillaryParameterBySide) {
  Model m({KVLPrintOption::Lagrange});
  m.fSettings.SetDistribution(QVR::DistributionType::Poisson);
  // A Poisson model with NegBinK0 tests the negative binomial ancillary parameter against 0, so
  // the row is "Ancillary Parameter".
  m.fSettings.SetNegBinK0(true);
  QVROutputStats stats;
  stats.fLagrangeMultDist = 1.8;
  stats.fLagrangeMultDF = 1;
  stats.fLagrangeMultSig = 0.036;
  stats.fLagrangeMultResults.fPValueLower = 0.964;
  stats.fLagrangeMultResults.fPValueUpper = 0.036;
  stats.fLagrangeMultResults.fPValueTwoSided = 0.072;
  Output out;
  KVLTableLagrange::Make(out.fProcedure, m.Ctx(), stats);
  const JTable t = out.Table("LagrangeMultiplierTest");
  EXPECT_EQ(t.Columns(), (Paths{{"Chi-Square"},
                                {"df"},
                                {"Significance by ...", "Parameter < 0"},
                                {"Significance by ...", "Parameter > 0"},
                                {"Significance by ...", "Non-directional"}}));
  // The three directional p-values replace the single Sig. column, so fLagrangeMultSig does not
  // appear.
  EXPECT_EQ(t.RowCells({"Ancillary Parameter"}), (Json{1.8, 1.0, 0.964, 0.036, 0.072}));
  EXPECT_EQ(t.RowNotes({"Ancillary Parameter"}),
            (Texts{"Tests the null hypothesis that the negative binomial distribution ancillary parameter equals 0"}));
}

// No table in any of three cases: no statistic computed, Lagrange not requested, or a GEE model.
TEST(TablesFit, LagrangeTestOnlyWhenComputedAndAsked) {
  QVROutputStats stats;
  stats.fLagrangeMultDist = 1.0;
  Model asked({KVLPrintOption::Lagrange});
  Model notAsked({KVLPrintOption::Fit});
  Output out;
  EXPECT_EQ(KVLTableLagrange::Make(out.fProcedure, asked.Ctx(), QVROutputStats()), nullptr);
  EXPECT_EQ(KVLTableLagrange::Make(out.fProcedure, notAsked.Ctx(), stats), nullptr);
  asked.fSettings.SetModelType(QVR::ModelType::GEE);
  EXPECT_EQ(KVLTableLagrange::Make(out.fProcedure, asked.Ctx(), stats), nullptr);
  EXPECT_TRUE(out.Tables().empty());
}

TEST(TablesFit, GradientAndHessianOverNonRedundantParametersAndLogScale) {
  Model m({KVLPrintOption::History});
  QVROutputStats stats;
  // Positions 0..4 are the regression parameters, 5 the log scale; [a=High] is redundant.
  MCSymMatrix hessian(6);
  for (int i = 0; i < 6; ++i) {
    // Hessian(i, j) = -(10 i + j), stored in the lower triangle and read symmetrically.
    for (int j = 0; j <= i; ++j) hessian.SetElem(i, j, -(10.0 * i + j));
  }
  // The statistics hold only a pointer, so the local matrix must outlive the Make call.
  stats.fpHessianMatrix = &hessian;
  // The zero at index 3 belongs to the redundant [a=High] and is expected to be left out along
  // with its Hessian row and column.
  stats.fGradientVector = {1e-9, 2e-9, 3e-9, 0.0, 5e-9, 6e-9};
  stats.fRedundancy = MCBitSet(6, true);
  stats.fRedundancy.Set(3, false);
  Output out;
  ASSERT_NE(KVLTableGradientHessian::Make(out.fProcedure, m.Ctx(), stats), nullptr);
  const JTable t = out.Table("GradientVectorAndHessianMatrix");
  EXPECT_EQ(t.Title(), "Gradient Vector and Hessian Matrix");
  const Paths rows{{"Parameter", "(Intercept)"}, {"Parameter", "[a=Low]"}, {"Parameter", "[a=2]"},
                   {"Parameter", "x"},           {"ln(Scale)"}};
  EXPECT_EQ(t.Rows(), rows);
  // The first column is the gradient, followed by one Hessian column per shown row, each path
  // prefixed with "Hessian Matrix".
  Paths columns{{"Gradient Vector"}};
  for (const JTable::Path& r : rows) {
    JTable::Path c{"Hessian Matrix"};
    c.insert(c.end(), r.begin(), r.end());
    columns.push_back(c);
  }
  EXPECT_EQ(t.Columns(), columns);
  // Row x is index 4. Its Hessian cells use columns 0, 1, 2 and 4, then 5: (4, 5) read
  // symmetrically as (5, 4) gives -54.
  EXPECT_EQ(t.RowCells({"Parameter", "x"}), (Json{5e-9, -40.0, -41.0, -42.0, -44.0, -54.0}));
  // The ln(Scale) row is index 5: -50, -51, -52, skip -53, then -54 and the diagonal -55.
  EXPECT_EQ(t.RowCells({"ln(Scale)"}), (Json{6e-9, -50.0, -51.0, -52.0, -54.0, -55.0}));
  EXPECT_EQ(t.TitleNotes(), (Texts{"Dependent y Model (Intercept), a, x",
                                   "The last evaluation of the gradient vector and Hessian matrix are displayed.",
                                   "Redundant parameters are not displayed."}));
}

TEST(TablesFit, GradientAndHessianOfAnEstimatedNegativeBinomialK) {
  Model m({KVLPrintOption::History});
  m.fSettings.SetDistribution(QVR::DistributionType::NegativeBinomial);
  m.fSettings.SetDistParamType(QVR::DistParamType::MLE);
  // With k estimated and the scale fixed, position 5 is k, so the last row is ln(Negative
  // binomial).
  m.fSettings.SetScaleType(QVR::ScaleType::Fixed);
  QVROutputStats stats;
  MCSymMatrix hessian(6);
  stats.fpHessianMatrix = &hessian;
  stats.fGradientVector.assign(6, 0.0);
  Output out;
  KVLTableGradientHessian::Make(out.fProcedure, m.Ctx(), stats);
  const JTable t = out.Table("GradientVectorAndHessianMatrix");
  // Five parameters plus k. The default fRedundancy leaves all of them shown, so the "not
  // displayed" note is absent.
  EXPECT_EQ(t.Rows().size(), 6u);
  EXPECT_EQ(t.Rows().back(), JTable::Path{"ln(Negative binomial)"});
  EXPECT_EQ(t.TitleNotes().size(), 2u);  // nothing left out
  Output none;
  EXPECT_EQ(KVLTableGradientHessian::Make(none.fProcedure, m.Ctx(), QVROutputStats()), nullptr);
}

} // namespace
