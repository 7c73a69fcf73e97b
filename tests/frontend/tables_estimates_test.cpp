// Parameter Estimates and the covariance and correlation tables, built from
// hand-made statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/tables/KVLTableCovariances.h"
#include "frontend/tables/KVLTableParameterEstimates.h"
#include "inference/QVROutputStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Json = nlohmann::json;
constexpr double kM = MCMV::gMissingValue;

// Builds a non-redundant estimate whose Wald chi-square is (b / se)^2, so the intercept's 1.5 /
// 0.5 = 3 gives the 9.0 checked in its row. Every such estimate gets df 1 and Sig. 0.25, which is
// why those two values repeat across rows.
QVRRegrParameterStats Estimate(double b, double se, double lower, double upper) {
  QVRRegrParameterStats s;
  s.fEstimate = b;
  s.fStdError = se;
  s.fLower = lower;
  s.fUpper = upper;
  s.fChiSquare = (b / se) * (b / se);
  s.fDF = 1;
  s.fSig = 0.25;
  return s;
}

// Only the estimate and the redundancy flag are set; every other statistic keeps its default, and
// the table is expected to show most cells of this row as null.
QVRRegrParameterStats Redundant() {
  QVRRegrParameterStats s;
  s.fEstimate = 0;
  s.fbRedundant = true;
  return s;
}

// Estimates of (Intercept), [a=Low], [a=2], [a=High] (redundant), x, then the scale.
QVROutputStats NormalStats() {
  QVROutputStats stats;
  // One entry per parameter of NormalParameters in the same order, plus a sixth for the scale. The
  // fourth is redundant: its factor code 2 decodes to a = 3, which is labelled "High".
  stats.fParamStats = {Estimate(1.5, 0.5, 0.52, 2.48), Estimate(-0.75, 0.3, -1.34, -0.16),
                       Estimate(0.2, 0.4, -0.58, 0.98), Redundant(), Estimate(0.031, 0.01, 0.011, 0.051),
                       Estimate(2.0, 0.4, 1.35, 2.96)};
  return stats;
}

// Nested column headers are paths, with the group heading first and the column under it second;
// the tests compare these paths exactly.
const JTable::Path kB{"B"}, kSE{"Std. Error"}, kDF{"Hypothesis Test", "df"}, kExpB{"Exp(B)"};
const JTable::Path kLower{"95% Wald Confidence Interval", "Lower"}, kUpper{"95% Wald Confidence Interval", "Upper"};
const JTable::Path kExpLower{"95% Wald Confidence Interval for Exp(B)", "Lower"};
const JTable::Path kExpUpper{"95% Wald Confidence Interval for Exp(B)", "Upper"};

TEST(TablesEstimates, RedundantParameterExponentiatedColumnsAndScale) {
  auto specs = Specs({KVLPrintOption::Solution});
  // Turning on exponentiation adds the Exp(B) column and its two interval columns, giving the ten
  // columns listed below.
  specs->SetExponentiated(true);
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  const QVROutputStats stats = NormalStats();
  Output out;
  // Make returns null when it builds no table, so a non-null result means the table was added to
  // the procedure output.
  ASSERT_NE(KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), stats),
            nullptr);

  const JTable t = out.Table("ParameterEstimates");
  EXPECT_EQ(t.Title(), "Parameter Estimates");
  EXPECT_EQ(t.Columns(), (std::vector<JTable::Path>{kB, kSE, kLower, kUpper,
                                                    {"Hypothesis Test", "Wald Chi-Square"}, kDF,
                                                    {"Hypothesis Test", "Sig."}, kExpB, kExpLower, kExpUpper}));
  // The five regression parameters sit under a "Parameter" group, while the scale row stands on
  // its own path after them.
  EXPECT_EQ(t.Rows(), (std::vector<JTable::Path>{{"Parameter", "(Intercept)"},
                                                 {"Parameter", "[a=Low]"},
                                                 {"Parameter", "[a=2]"},
                                                 {"Parameter", "[a=High]"},
                                                 {"Parameter", "x"},
                                                 {"(Scale)"}}));
  EXPECT_EQ(t.TitleNotes(), (std::vector<std::string>{"Dependent y Model (Intercept), a, x"}));

  // The Exp columns hold exp of B and of each bound. The chi-square cell holds 9.0 and the df cell
  // holds 1.0, because numeric cells come back as JSON doubles.
  EXPECT_EQ(t.RowCells({"Parameter", "(Intercept)"}),
            (Json{1.5, 0.5, 0.52, 2.48, 9.0, 1.0, 0.25, std::exp(1.5), std::exp(0.52), std::exp(2.48)}));
  // The redundant level: B = 0, df 0, Exp(B) = 1, nothing else.
  EXPECT_EQ(t.RowCells({"Parameter", "[a=High]"}), (Json{0.0, nullptr, nullptr, nullptr, nullptr, 0.0, nullptr, 1.0,
                                                         nullptr, nullptr}));
  // The redundancy footnote is attached to the B cell only, and the non-redundant level [a=2] gets
  // none.
  EXPECT_EQ(t.CellNotes({"Parameter", "[a=High]"}, kB), (std::vector<std::string>{"Parameter is redundant"}));
  EXPECT_TRUE(t.CellNotes({"Parameter", "[a=2]"}, kB).empty());

  // The scale: its statistics without test or exponentiation.
  EXPECT_EQ(t.RowCells({"(Scale)"}),
            (Json{2.0, 0.4, 1.35, 2.96, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  // The footnote follows the MLE scale type set by NormalSettings; other scale types are covered
  // by ScaleFootnoteNamesItsSource.
  EXPECT_EQ(t.CellNotes({"(Scale)"}, kB), (std::vector<std::string>{"Scale based on MLE"}));
}

TEST(TablesEstimates, ExponentiatedOverflowIsMissingWithItsFootnote) {
  auto specs = Specs({KVLPrintOption::Solution});
  specs->SetExponentiated(true);
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  QVROutputStats stats = NormalStats();
  // Replaces [a=Low] with B = 800. exp(700) still fits in a double, but exp(800) and exp(900)
  // exceed the largest double, so only those two Exp cells overflow.
  stats.fParamStats[1] = Estimate(800.0, 50.0, 700.0, 900.0);
  Output out;
  KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), stats);
  const JTable t = out.Table("ParameterEstimates");
  const JTable::Path row{"Parameter", "[a=Low]"};
  const std::vector<std::string> overflow{"Set to system missing due to overflow"};
  EXPECT_TRUE(t.Cell(row, kExpB).is_null());
  EXPECT_EQ(t.CellNotes(row, kExpB), overflow);
  EXPECT_DOUBLE_EQ(t.Cell(row, kExpLower).get<double>(), std::exp(700.0));
  EXPECT_TRUE(t.CellNotes(row, kExpLower).empty());
  EXPECT_TRUE(t.Cell(row, kExpUpper).is_null());
  EXPECT_EQ(t.CellNotes(row, kExpUpper), overflow);
  // Overflow affects only the exponentiated columns; B and the untransformed interval keep their
  // values.
  EXPECT_EQ(t.Cell(row, kB), 800.0);  // the estimate itself stays
}

TEST(TablesEstimates, WithoutExponentiationNoExpColumns) {
  auto specs = Specs({KVLPrintOption::Solution});
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  Output out;
  KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), NormalStats());
  // Seven columns: B, Std. Error, the two interval bounds, then the three Hypothesis Test columns.
  EXPECT_EQ(out.Table("ParameterEstimates").Columns().size(), 7u);
}

TEST(TablesEstimates, OrdinalThresholdsComeFirstAndAFixedScaleShowsItsValue) {
  auto specs = Specs({KVLPrintOption::Solution});
  QVR::QVRSettings settings = NormalSettings();
  // An ordinal cumulative-logit model without an intercept, with a fixed scale, so the scale row
  // should show its value only.
  settings.SetDistribution(QVR::DistributionType::OrdinalMultinomial);
  settings.SetLink(QVR::LinkType::CumLogit);
  settings.SetIntercept(false);
  settings.SetScaleType(QVR::ScaleType::Fixed);
  // The two thresholds target categories 0 and 1, which Decode maps to y = 0 and 1, labelled "No"
  // and "Yes".
  const std::vector<QVRRegrParameter> params = {Threshold(0), Threshold(1), FactorLevel(0, {kA}, {0}),
                                                FactorLevel(0, {kA}, {1}), FactorLevel(0, {kA}, {2}),
                                                Covariate(1, kX)};
  QVROutputStats stats;
  // Seven statistics: the two thresholds, then the four parameters, then the scale last. The
  // scale's standard error is 0, making its chi-square non-finite, and the test expects that cell
  // to be null.
  stats.fParamStats = {Estimate(-1, 0.3, -1.6, -0.4), Estimate(1, 0.3, 0.4, 1.6), Estimate(0.5, 0.2, 0.1, 0.9),
                       Estimate(0.1, 0.2, -0.3, 0.5),  Redundant(),                 Estimate(0.2, 0.1, 0.0, 0.4),
                       Estimate(1.0, 0.0, 1.0, 1.0)};
  const KVLColumnLabels labels = Labels();
  Output out;
  KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), stats);
  const JTable t = out.Table("ParameterEstimates");
  // Threshold rows come before the parameter rows, under their own "Threshold" group.
  EXPECT_EQ(t.Rows(), (std::vector<JTable::Path>{{"Threshold", "[y=No]"},
                                                 {"Threshold", "[y=Yes]"},
                                                 {"Parameter", "[a=Low]"},
                                                 {"Parameter", "[a=2]"},
                                                 {"Parameter", "[a=High]"},
                                                 {"Parameter", "x"},
                                                 {"(Scale)"}}));
  // With thresholds and no intercept, the model note names "(Threshold)" where the normal model
  // names "(Intercept)".
  EXPECT_EQ(t.TitleNotes(), (std::vector<std::string>{"Dependent y Model (Threshold), a, x"}));
  // Seven cells, because this test does not ask for exponentiation. A fixed scale shows only its
  // B.
  EXPECT_EQ(t.RowCells({"(Scale)"}), (Json{1.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  EXPECT_EQ(t.CellNotes({"(Scale)"}, kB), (std::vector<std::string>{"Scale fixed at the given value"}));
}

TEST(TablesEstimates, ProfileIntervalsAndNegativeBinomial) {
  auto specs = Specs({KVLPrintOption::Solution});
  // The interval headers read "90%" from this specs level, not from the 0.95 that NormalSettings
  // puts in the settings.
  specs->SetCILevel(90);
  specs->SetExponentiated(true);
  QVR::QVRSettings settings = NormalSettings();
  settings.SetDistribution(QVR::DistributionType::NegativeBinomial);
  settings.SetDistParamType(QVR::DistParamType::MLE);
  settings.SetLink(QVR::LinkType::Log);
  settings.SetScaleType(QVR::ScaleType::Fixed);
  settings.SetCIType(QVR::CIType::Profile);
  const std::vector<QVRRegrParameter> params = NormalParameters();
  QVROutputStats stats = NormalStats();
  // Index 5 of NormalStats is the scale, which here becomes fixed at 1 with no spread.
  stats.fParamStats[5] = Estimate(1.0, 0.0, 1.0, 1.0);               // scale, fixed
  // k, the negative binomial parameter, is appended as a seventh entry after the scale.
  stats.fParamStats.push_back(Estimate(0.8, 0.2, 0.49, 1.31));       // k, estimated
  // How each search ended, one pair per interval (the parameters, then k):
  // the lower bound of [a=Low] was not found, the upper one of x stopped at
  // the iteration limit with its last value shown.
  stats.fvPLCIStatuses.assign(6, {QVR::QVRStatus(), QVR::QVRStatus()});
  // The status for this bound stays at its default, so the "Unable to compute" note is expected to
  // come from the missing lower value itself.
  stats.fParamStats[1].fLower = kM;
  stats.fvPLCIStatuses[4].second = QVR::QVRStatus(QVR::ErrorCode::LoopIterLargeMaxIter, true);
  const KVLColumnLabels labels = Labels();
  Output out;
  KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), stats);
  const JTable t = out.Table("ParameterEstimates");
  const JTable::Path lower{"90% Profile Likelihood Confidence Interval", "Lower"};
  const JTable::Path upper{"90% Profile Likelihood Confidence Interval", "Upper"};
  // Index 2 is the first interval column, after B and Std. Error; index 9 is the last of the ten
  // columns.
  EXPECT_EQ(t.Columns()[2], lower);
  EXPECT_EQ(t.Columns()[9], (JTable::Path{"90% Profile Likelihood Confidence Interval for Exp(B)", "Upper"}));
  EXPECT_EQ(t.Rows().back(), JTable::Path{"(Scale)"});
  // The k row goes right after the five parameters, at index 5, and before the scale row.
  EXPECT_EQ(t.Rows()[5], JTable::Path{"(Negative binomial)"});

  EXPECT_EQ(t.CellNotes({"Parameter", "[a=Low]"}, lower),
            (std::vector<std::string>{"Unable to compute PLCI estimate ..."}));
  EXPECT_TRUE(t.Cell({"Parameter", "[a=Low]"}, lower).is_null());
  EXPECT_EQ(t.CellNotes({"Parameter", "x"}, upper),
            (std::vector<std::string>{"Maximum iterations for PLCI estimate ..."}));
  EXPECT_TRUE(t.CellNotes({"Parameter", "x"}, lower).empty());
  // PLCI notes are attached to individual cells, never to the row.
  EXPECT_TRUE(t.RowNotes({"Parameter", "[a=Low]"}).empty());

  // k is estimated: its interval; the fixed scale: its value only.
  EXPECT_EQ(t.RowCells({"(Negative binomial)"}),
            (Json{0.8, 0.2, 0.49, 1.31, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  EXPECT_TRUE(t.CellNotes({"(Negative binomial)"}, lower).empty());
  EXPECT_TRUE(t.RowNotes({"(Scale)"}).empty());
  EXPECT_EQ(t.Cell({"(Scale)"}, {"Std. Error"}), nullptr);
}

// Each scale type must produce its own footnote on the scale's B cell.
TEST(TablesEstimates, ScaleFootnoteNamesItsSource) {
  const std::pair<QVR::ScaleType, const char*> cases[] = {
      {QVR::ScaleType::MLE, "Scale based on MLE"},
      {QVR::ScaleType::Deviance, "Scale based on Deviance"},
      {QVR::ScaleType::Pearson, "Scale based on Pearson"},
      {QVR::ScaleType::Fixed, "Scale fixed at the given value"},
  };
  auto specs = Specs({KVLPrintOption::Solution});
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  for (const auto& [type, note] : cases) {
    // The settings are rebuilt for every case so that one case's scale type cannot leak into the
    // next.
    QVR::QVRSettings settings = NormalSettings();
    settings.SetScaleType(type);
    Output out;
    KVLTableParameterEstimates::Make(out.fProcedure, Context(*specs, settings, labels, params), NormalStats());
    const JTable t = out.Table("ParameterEstimates");
    EXPECT_EQ(t.CellNotes({"(Scale)"}, kB), (std::vector<std::string>{note}));
    // Only a maximum-likelihood scale has a standard error and interval here.
    EXPECT_EQ(t.Cell({"(Scale)"}, kSE).is_null(), type != QVR::ScaleType::MLE) << note;
  }
}

TEST(TablesEstimates, NotMadeWithoutSolutionOrStatistics) {
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  Output out;
  // Printing Fit alone does not ask for estimates. Default statistics have no parameter
  // statistics, so the next call yields no table either.
  auto fit = Specs({KVLPrintOption::Fit});
  EXPECT_EQ(KVLTableParameterEstimates::Make(out.fProcedure, Context(*fit, settings, labels, params), NormalStats()),
            nullptr);
  auto solution = Specs({KVLPrintOption::Solution});
  EXPECT_EQ(KVLTableParameterEstimates::Make(out.fProcedure, Context(*solution, settings, labels, params),
                                             QVROutputStats()),
            nullptr);
  EXPECT_TRUE(out.Tables().empty());
}

// The covariance matrix of the five parameters: C(i, j) = 10 i + j (i ≥ j).
QVROutputStats MatrixStats(bool redundantHigh) {
  QVROutputStats stats;
  stats.fCovariance.SetNRows(5);
  stats.fCorrelation.SetNRows(5);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j <= i; ++j) {
      stats.fCovariance.SetElem(i, j, 10.0 * i + j);
      stats.fCorrelation.SetElem(i, j, i == j ? 1.0 : 0.1 * (i + j));
    }
  }
  stats.fRedundancy = MCBitSet(5, true);
  if (redundantHigh) stats.fRedundancy.Set(3, false);
  return stats;
}

TEST(TablesEstimates, CovariancesAndCorrelationsLeaveRedundantParametersOut) {
  auto specs = Specs({KVLPrintOption::CovB, KVLPrintOption::CorB});
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  Output out;
  const KVLTableContext context = Context(*specs, settings, labels, params);
  const QVROutputStats stats = MatrixStats(true);
  ASSERT_NE(KVLTableCovariances::MakeCovariances(out.fProcedure, context, stats), nullptr);
  ASSERT_NE(KVLTableCovariances::MakeCorrelations(out.fProcedure, context, stats), nullptr);
  EXPECT_EQ(out.TableIds(),
            (std::vector<std::string>{"CovariancesOfParameterEstimates", "CorrelationsOfParameterEstimates"}));

  const JTable cov = out.Table("CovariancesOfParameterEstimates");
  EXPECT_EQ(cov.Title(), "Covariances of Parameter Estimates");
  const std::vector<JTable::Path> kept{
      {"Parameter", "(Intercept)"}, {"Parameter", "[a=Low]"}, {"Parameter", "[a=2]"}, {"Parameter", "x"}};
  EXPECT_EQ(cov.Rows(), kept);
  EXPECT_EQ(cov.Columns(), kept);
  EXPECT_EQ(cov.TitleNotes(), (std::vector<std::string>{"Dependent y Model (Intercept), a, x",
                                                        "Parameter estimates was redundant"}));
  // x is index 4 and [a=Low] is index 1, so C(4, 1) = 41 is read from either side of the matrix;
  // the diagonal gives C(4, 4) = 44.
  EXPECT_EQ(cov.Cell({"Parameter", "x"}, {"Parameter", "[a=Low]"}), 41.0);
  EXPECT_EQ(cov.Cell({"Parameter", "[a=Low]"}, {"Parameter", "x"}), 41.0);
  EXPECT_EQ(cov.Cell({"Parameter", "x"}, {"Parameter", "x"}), 44.0);

  const JTable cor = out.Table("CorrelationsOfParameterEstimates");
  EXPECT_EQ(cor.Title(), "Correlations of Parameter Estimates");
  // Row [a=2] is index 2. Its cells are 0.1·2, 0.1·3, 1, and 0.1·6, where index 3 is skipped.
  // Exact double products are compared, hence the literals 0.30000000000000004 and
  // 0.6000000000000001.
  EXPECT_EQ(cor.RowCells({"Parameter", "[a=2]"}), (Json{0.2, 0.30000000000000004, 1.0, 0.6000000000000001}));
}

TEST(TablesEstimates, CovariancesWithoutRedundancyHaveNoRedundancyNote) {
  auto specs = Specs({KVLPrintOption::CovB});
  const QVR::QVRSettings settings = NormalSettings();
  const std::vector<QVRRegrParameter> params = NormalParameters();
  const KVLColumnLabels labels = Labels();
  Output out;
  const KVLTableContext context = Context(*specs, settings, labels, params);
  KVLTableCovariances::MakeCovariances(out.fProcedure, context, MatrixStats(false));
  // Only CovB was requested, so no correlation table is made even though the matrix is filled.
  EXPECT_EQ(KVLTableCovariances::MakeCorrelations(out.fProcedure, context, MatrixStats(false)), nullptr);
  const JTable cov = out.Table("CovariancesOfParameterEstimates");
  // With every redundancy bit set, all five parameters appear, including [a=High], and no
  // redundancy note is added.
  EXPECT_EQ(cov.Rows().size(), 5u);
  EXPECT_EQ(cov.TitleNotes(), (std::vector<std::string>{"Dependent y Model (Intercept), a, x"}));
}

} // namespace
