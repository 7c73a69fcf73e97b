// The tables of a model fitted by the component, read through its
// interface as the driver reads them, against R's fit of the same data
// (values in tables_fixture.h).
#include <gtest/gtest.h>

#include "frontend/tables/KVLTableGoodnessOfFit.h"
#include "frontend/tables/KVLTableModelEffects.h"
#include "frontend/tables/KVLTableOmnibus.h"
#include "frontend/tables/KVLTableParameterEstimates.h"
#include "inference/QVROutputStats.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;

// The tolerance scales with the expected value, e.g. 168.414 with 1e-6 allows about ±0.000168; an
// expected 0 would need an exact match. The cell is first asserted to be a number so get<double>
// is never called on null or text.
void ExpectNear(const nlohmann::json& cell, double expected, double relative) {
  ASSERT_TRUE(cell.is_number()) << cell.dump();
  EXPECT_NEAR(cell.get<double>(), expected, relative * std::abs(expected)) << expected;
}

// A Poisson fit is tabulated and its tables are compared with R's fit of the same records.
TEST(TablesComponent, PoissonModelAgainstR) {
  const Fit fit(PoissonSettings(1), PoissonRecords());
  auto specs = Specs({KVLPrintOption::Solution, KVLPrintOption::Fit, KVLPrintOption::Summary});
  const KVLColumnLabels labels = Labels();
  // The context ties specs, settings and labels to the fitted component's regression parameters,
  // which name the parameter rows.
  const KVLTableContext context = Context(*specs, fit.fSettings, labels, fit.fpComponent->GetRegrParameters());
  const QVROutputStats& stats = fit.Stats();
  Output out;
  // The Make calls run in this order, so the table ids below come out in the same order.
  KVLTableGoodnessOfFit::Make(out.fProcedure, context, stats);
  KVLTableOmnibus::Make(out.fProcedure, context, stats);
  KVLTableModelEffects::Make(out.fProcedure, context, stats.fpTypeIModelTestStats, stats.fpTypeIIIModelTestStats);
  KVLTableParameterEstimates::Make(out.fProcedure, context, stats);
  EXPECT_EQ(out.TableIds(), (Texts{"GoodnessOfFit", "OmnibusTest", "TestsOfModelEffects", "ParameterEstimates"}));
  const double tol = 1e-6;

  const JTable pe = out.Table("ParameterEstimates");
  // The last level of factor a, High, is aliased, and a scale row follows the parameters.
  EXPECT_EQ(pe.Rows(), (Paths{{"Parameter", "(Intercept)"},
                              {"Parameter", "[a=Low]"},
                              {"Parameter", "[a=2]"},
                              {"Parameter", "[a=High]"},
                              {"Parameter", "x"},
                              {"(Scale)"}}));
  const std::pair<const char*, std::pair<double, double>> estimates[] = {
      {"(Intercept)", {1.071611953246283, 0.130613917220487}},
      {"[a=Low]", {-0.794611084695411, 0.226288807214002}},
      {"[a=2]", {-0.366411798464899, 0.195291629796141}},
      {"x", {0.701682206618074, 0.153099803172318}},
  };
  for (const auto& [label, value] : estimates) {
    ExpectNear(pe.Cell({"Parameter", label}, {"B"}), value.first, tol);
    ExpectNear(pe.Cell({"Parameter", label}, {"Std. Error"}), value.second, tol);
  }
  // The redundant parameter shows an exact 0 with a note instead of an estimate.
  EXPECT_EQ(pe.Cell({"Parameter", "[a=High]"}, {"B"}), 0.0);
  EXPECT_EQ(pe.CellNotes({"Parameter", "[a=High]"}, {"B"}), (Texts{"Parameter is redundant"}));
  // Poisson has no free scale, so it shows as exactly 1 with a note.
  EXPECT_EQ(pe.Cell({"(Scale)"}, {"B"}), 1.0);
  EXPECT_EQ(pe.CellNotes({"(Scale)"}, {"B"}), (Texts{"Scale fixed at the given value"}));

  const JTable gof = out.Table("GoodnessOfFit");
  ExpectNear(gof.Cell({"Deviance"}, {"Value"}), 5.123561, 1e-6);
  EXPECT_EQ(gof.Cell({"Deviance"}, {"df"}), 56.0);
  ExpectNear(gof.Cell({"Pearson Chi-Square"}, {"Value"}), 4.393913, 1e-6);
  ExpectNear(gof.Cell({"Log Likelihood"}, {"Value"}), -80.207019784476, tol);
  ExpectNear(gof.Cell({"Akaike's Information Criterion (AIC)"}, {"Value"}), 168.414, 1e-6);
  ExpectNear(gof.Cell({"Bayesian Information Criterion (BIC)"}, {"Value"}), 176.7914, 1e-6);

  const JTable omnibus = out.Table("OmnibusTest");
  ExpectNear(omnibus.Cell({}, {"Likelihood Ratio Chi-Square"}), 37.298879915539, tol);
  // Three degrees of freedom, one for each non-redundant parameter other than the intercept:
  // [a=Low], [a=2] and x.
  EXPECT_EQ(omnibus.Cell({}, {"df"}), 3.0);

  const JTable effects = out.Table("TestsOfModelEffects");
  // At least two rows are required before back() is read, and x must be the last effect row.
  ASSERT_GE(effects.Rows().size(), 2u);
  EXPECT_EQ(JTable::Path(effects.Rows().back()), JTable::Path{"x"});
  ExpectNear(effects.Cell({"a"}, {"Type III", "Wald Chi-Square"}), 12.81106, 1e-6);
  EXPECT_EQ(effects.Cell({"a"}, {"Type III", "df"}), 2.0);
  ExpectNear(effects.Cell({"x"}, {"Type III", "Wald Chi-Square"}), 21.00543, 1e-6);
}

} // namespace
