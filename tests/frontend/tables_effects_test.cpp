// Tests of Model Effects and the estimable-function tables, built from
// hand-made test results.
#include <gtest/gtest.h>

#include "frontend/tables/KVLTableEstimableFunctions.h"
#include "frontend/tables/KVLTableModelEffects.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "inference/QVRModelTestStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Json = nlohmann::json;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;
// Missing-value marker; missing statistics here become null cells carrying a note.
constexpr double kM = MCMV::gMissingValue;

// Builds one effect's test result; l holds its L-matrix rows and rows their indices, both left
// empty for tests that build no estimable-function table.
QVREffectTestResult EffectTest(double wald, double df, double sig, std::vector<std::vector<double>> l = {},
                         std::vector<int32_t> rows = {}) {
  QVREffectTestResult r;
  r.fStats.fWald = wald;
  r.fStats.fDF = df;
  r.fStats.fSig = sig;
  for (const std::vector<double>& row : l) r.fL.AddRow(row);
  r.fvRowIndices = std::move(rows);
  return r;
}

// Gives a normal model with a default context; Ctx() rebuilds the context on each call, so edits
// to fSettings made after construction take effect.
struct Model {
  std::unique_ptr<KVLValidSpecs> fpSpecs;
  QVR::QVRSettings fSettings = NormalSettings();
  std::vector<QVRRegrParameter> fvParameters = NormalParameters();
  KVLColumnLabels fLabels = Labels();
  explicit Model(std::initializer_list<KVLPrintOption> print) : fpSpecs(Specs(print)) {}
  KVLTableContext Ctx() const { return Context(*fpSpecs, fSettings, fLabels, fvParameters); }
};

TEST(TablesEffects, TypeIIIWaldTestsOfTheEffects) {
  Model m({KVLPrintOption::Summary});
  QVRModelTestStats typeIII;
  typeIII.Add(EffectTest(8.1, 2, 0.017));
  typeIII.Add(EffectTest(3.9, 1, 0.048));
  Output out;
  // Only Type III results are passed, and with no constant set there is no intercept row.
  ASSERT_NE(KVLTableModelEffects::Make(out.fProcedure, m.Ctx(), nullptr, &typeIII), nullptr);
  const JTable t = out.Table("TestsOfModelEffects");
  EXPECT_EQ(t.Title(), "Tests of Model Effects");
  EXPECT_EQ(t.Columns(), (Paths{{"Type III", "Wald Chi-Square"}, {"Type III", "df"}, {"Type III", "Sig."}}));
  EXPECT_EQ(t.Rows(), (Paths{{"a"}, {"x"}}));
  EXPECT_EQ(t.RowCells({"a"}), (Json{8.1, 2.0, 0.017}));
  // The title note lists the dependent and every model term, the intercept included.
  EXPECT_EQ(t.TitleNotes(), (Texts{"Dependent y Model (Intercept), a, x"}));
  EXPECT_TRUE(out.Warnings().empty());
}

// With both analysis types, the constant gives an intercept row, and missing results get notes by
// their df: df 2 gives "Unable to compute", df 0 gives "Zero degrees of freedom".
TEST(TablesEffects, BothTypesWithTheInterceptAndCellNotes) {
  Model m({KVLPrintOption::Summary});
  m.fSettings.SetAnalysisType(QVR::AnalysisType::Both);
  QVRModelTestStats typeI, typeIII;
  for (QVRModelTestStats* s : {&typeI, &typeIII}) {
    s->SetConstant(EffectTest(30.0, 1, 1e-7));
    s->Add(EffectTest(kM, 2, kM));
    s->Add(EffectTest(kM, 0, kM));
  }
  Output out;
  KVLTableModelEffects::Make(out.fProcedure, m.Ctx(), &typeI, &typeIII);
  const JTable t = out.Table("TestsOfModelEffects");
  EXPECT_EQ(t.Rows(), (Paths{{"(Intercept)"}, {"a"}, {"x"}}));
  EXPECT_EQ(t.Columns(), (Paths{{"Type I", "Wald Chi-Square"},
                                {"Type I", "df"},
                                {"Type I", "Sig."},
                                {"Type III", "Wald Chi-Square"},
                                {"Type III", "df"},
                                {"Type III", "Sig."}}));
  EXPECT_EQ(t.RowCells({"(Intercept)"}), (Json{30.0, 1.0, 1e-7, 30.0, 1.0, 1e-7}));
  EXPECT_EQ(t.CellNotes({"a"}, {"Type I", "Wald Chi-Square"}), (Texts{"Unable to compute ..."}));
  EXPECT_EQ(t.CellNotes({"x"}, {"Type III", "Wald Chi-Square"}), (Texts{"Zero degrees of freedom ..."}));
  // Missing statistics become null cells, while df stays a number.
  EXPECT_EQ(t.RowCells({"x"}), (Json{nullptr, 0.0, nullptr, nullptr, 0.0, nullptr}));
}

TEST(TablesEffects, MissingResultsOfARequestedTypeWarn) {
  FacSTDictionary catalogue;
  catalogue.SetProcedure("KORVEL");
  Model m({KVLPrintOption::Summary});
  m.fSettings.SetAnalysisType(QVR::AnalysisType::Both);
  QVRModelTestStats typeIII;
  typeIII.Add(EffectTest(8.1, 2, 0.017));
  typeIII.Add(EffectTest(3.9, 1, 0.048));
  {
    // Both Output objects in this test are built with the catalogue set for the procedure.
    Output out(&catalogue);
    KVLTableModelEffects::Make(out.fProcedure, m.Ctx(), nullptr, &typeIII);
    EXPECT_EQ(out.Warnings(), (Texts{"The Type I tests could not be computed."}));
    // A missing requested type warns, but the table is still built from the other type's three
    // columns.
    EXPECT_EQ(out.Table("TestsOfModelEffects").Columns().size(), 3u);
  }
  {
    Output out(&catalogue);
    out.fProcedure.SetSplit({{"region", "North"}});
    // With neither type present no table is made, and each warning names the split group.
    EXPECT_EQ(KVLTableModelEffects::Make(out.fProcedure, m.Ctx(), nullptr, nullptr), nullptr);
    EXPECT_EQ(out.Warnings(), (Texts{"The Type I tests could not be computed for split region = North.",
                                     "The Type III tests could not be computed for split region = North."}));
    EXPECT_TRUE(out.Tables().empty());
  }
}

// For an ordinary model, likelihood-ratio tests make no table from Wald results; GEE swaps in a
// generalized score column and adds a note.
TEST(TablesEffects, ScoreTestsOfGEEAndNoTableOtherwise) {
  QVRModelTestStats typeIII;
  typeIII.Add(EffectTest(8.1, 2, 0.017));
  typeIII.Add(EffectTest(3.9, 1, 0.048));
  Model m({KVLPrintOption::Summary});
  m.fSettings.SetChiSquareType(QVR::ChiSquareType::LikelihoodRatio);
  Output lr;
  // Likelihood-ratio tests of an ordinary model have results of their own.
  EXPECT_EQ(KVLTableModelEffects::Make(lr.fProcedure, m.Ctx(), nullptr, &typeIII), nullptr);
  m.fSettings.SetModelType(QVR::ModelType::GEE);
  Output gee;
  KVLTableModelEffects::Make(gee.fProcedure, m.Ctx(), nullptr, &typeIII);
  const JTable t = gee.Table("TestsOfModelEffects");
  EXPECT_EQ(t.Columns()[0], (JTable::Path{"Type III", "Generalized Score Chi-Square"}));
  EXPECT_EQ(t.TitleNotes().back(), "Compared against the null model.");

  Model none({KVLPrintOption::Summary});
  // An analysis type of None, or no Summary print option, gives no table.
  none.fSettings.SetAnalysisType(QVR::AnalysisType::None);
  Model noSummary({KVLPrintOption::Fit});
  Output out;
  EXPECT_EQ(KVLTableModelEffects::Make(out.fProcedure, none.Ctx(), nullptr, &typeIII), nullptr);
  EXPECT_EQ(KVLTableModelEffects::Make(out.fProcedure, noSummary.Ctx(), nullptr, &typeIII), nullptr);
  EXPECT_TRUE(out.Tables().empty());
}

TEST(TablesEffects, GeneralEstimableFunctionIsShownTransposed) {
  Model m({KVLPrintOption::GEF});
  // One row per non-redundant parameter (0, 1, 2, 4); [a=High] is aliased.
  MCRectMatrix gef;
  gef.AddRow(std::vector<double>{1, 0, 0, 1, 0});
  gef.AddRow(std::vector<double>{0, 1, 0, -1, 0});
  gef.AddRow(std::vector<double>{0, 0, 1, -1, 0});
  gef.AddRow(std::vector<double>{0, 0, 0, 0, 1});
  // Clears index 3 ([a=High]); the columns are named after the indices that stay set plus one: 0,
  // 1, 2, 4 give L1, L2, L3, L5.
  MCBitSet nonRedundant(5, true);
  nonRedundant.Set(3, false);
  Output out;
  ASSERT_NE(KVLTableEstimableFunctions::MakeGeneral(out.fProcedure, m.Ctx(), gef, nonRedundant), nullptr);
  const JTable t = out.Table("GeneralEstimableFunction");
  EXPECT_EQ(t.Title(), "General Estimable Function");
  EXPECT_EQ(t.Columns(), (Paths{{"L1"}, {"L2"}, {"L3"}, {"L5"}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Parameter", "(Intercept)"},
                             {"Parameter", "[a=Low]"},
                             {"Parameter", "[a=2]"},
                             {"Parameter", "[a=High]"},
                             {"Parameter", "x"}}));
  // Row [a=High] reads index 3 of each L row: 1, -1, -1, 0.
  EXPECT_EQ(t.RowCells({"Parameter", "[a=High]"}), (Json{1.0, -1.0, -1.0, 0.0}));
  EXPECT_EQ(t.TitleNotes(),
            (Texts{"Dependent y Model (Intercept), a, x", "Display matrix is transpose of the L matrix"}));
  Model noGef({KVLPrintOption::LMatrix});
  // LMatrix alone does not ask for the general function, so no table is made.
  EXPECT_EQ(KVLTableEstimableFunctions::MakeGeneral(out.fProcedure, noGef.Ctx(), gef, nonRedundant), nullptr);
}

TEST(TablesEffects, TypeFunctionsGroupTheLRowsByEffect) {
  Model m({KVLPrintOption::LMatrix});
  QVRModelTestStats typeIII;
  // Columns are grouped under their effect and named from the row indices: {2, 3} gives a/L2 and
  // a/L3, {5} gives x/L5.
  typeIII.Add(EffectTest(8.1, 2, 0.017, {{0, 1, 0, -1, 0}, {0, 0, 1, -1, 0}}, {2, 3}));
  typeIII.Add(EffectTest(3.9, 1, 0.048, {{0, 0, 0, 0, 1}}, {5}));
  Output out;
  // true selects Type III; false selects Type I.
  ASSERT_NE(KVLTableEstimableFunctions::MakeType(out.fProcedure, m.Ctx(), &typeIII, true), nullptr);
  const JTable t = out.Table("TypeIOrIIIEstimableFunctions");
  EXPECT_EQ(t.Title(), "Type III Estimable Functions");
  EXPECT_EQ(t.Columns(), (Paths{{"a", "L2"}, {"a", "L3"}, {"x", "L5"}}));
  // Row [a=High] takes index 3 of the three L rows, -1, -1, 0, and x takes index 4, giving 0, 0,
  // 1.
  EXPECT_EQ(t.RowCells({"Parameter", "[a=High]"}), (Json{-1.0, -1.0, 0.0}));
  EXPECT_EQ(t.RowCells({"Parameter", "x"}), (Json{0.0, 0.0, 1.0}));
  EXPECT_TRUE(out.Warnings().empty());
}

TEST(TablesEffects, TypeFunctionWithoutRowsWarnsOfZeroDF) {
  Model m({KVLPrintOption::LMatrix});
  QVRModelTestStats typeI;
  // The constant's single L row becomes the (Intercept) L1 column.
  typeI.SetConstant(EffectTest(30.0, 1, 1e-7, {{1, 0, 0, 0, 0}}, {1}));  // the intercept
  typeI.Add(EffectTest(8.1, 2, 0.017, {{0, 1, 0, -1, 0}, {0, 0, 1, -1, 0}}, {2, 3}));
  // An effect with no L rows adds no column and warns of zero df.
  typeI.Add(EffectTest(kM, 0, kM));
  {
    Output out;
    KVLTableEstimableFunctions::MakeType(out.fProcedure, m.Ctx(), &typeI, false);
    const JTable t = out.Table("TypeIOrIIIEstimableFunctions");
    EXPECT_EQ(t.Title(), "Type I Estimable Functions");
    EXPECT_EQ(t.Columns(), (Paths{{"(Intercept)", "L1"}, {"a", "L2"}, {"a", "L3"}}));
    EXPECT_EQ(out.Warnings(), (Texts{"Type I EF for x has zero df"}));
  }
  {
    Output out;
    out.fProcedure.SetSplit({{"region", "South"}});
    KVLTableEstimableFunctions::MakeType(out.fProcedure, m.Ctx(), &typeI, false);
    // Under a split, the warning names the group.
    EXPECT_EQ(out.Warnings(), (Texts{"Type I EF for x has zero df in split region = South"}));
  }
  Output out;
  // With no test results, no table is made.
  EXPECT_EQ(KVLTableEstimableFunctions::MakeType(out.fProcedure, m.Ctx(), nullptr, false), nullptr);
}

} // namespace
