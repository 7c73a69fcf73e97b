// The constant term's row of the Tests of Model Effects table through the
// program: "(Intercept)" (or "(Threshold)" for the ordinal model) leads the
// rows with its Type I and Type III Wald tests as R computes them (the
// fixtures of tools/reference/constant_term_tests.R); a model without
// intercept has no such row; the estimable-function tables show the
// constant's L as its own group.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

struct ConstantCase {
  const char* fFixture;
  const char* fData;
  const char* fCommand;
  const char* fWeight;  // empty: none
  const char* fFirstRow;
};

const std::vector<ConstantCase> kCases{
    {"constant_poisson_sim", "constant_poisson_sim.csv",
     "KORVEL counts BY a b WITH x /MODEL a b a*b x DISTRIBUTION=POISSON LINK=LOG "
     "/CRITERIA ANALYSISTYPE=ALL /PRINT SUMMARY LMATRIX.",
     "", "(Intercept)"},
    {"constant_poisson_sim_noint", "constant_poisson_sim.csv",
     "KORVEL counts BY a b WITH x /MODEL a b a*b x INTERCEPT=NO DISTRIBUTION=POISSON LINK=LOG "
     "/CRITERIA ANALYSISTYPE=ALL /PRINT SUMMARY LMATRIX.",
     "", "a"},
    {"constant_ordinal_housing", "housing.csv",
     "KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont Infl*Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
     "/CRITERIA ANALYSISTYPE=ALL /PRINT SUMMARY LMATRIX.",
     "Freq", "(Threshold)"},
};

class ConstantRow : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantRow, LeadsTheTableWithRsTests) {
  const ConstantCase& c = GetParam();
  const json fixture = json::parse(ReadFile(TestData(std::string("reference/") + c.fFixture + ".json")));
  ScratchDir dir;
  const RunResult run = RunOnReference(c.fData, c.fCommand, c.fWeight, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(run.ErrorLines().empty()) << run.fErr;
  const json document = ParseDocument(run.fOut);

  const std::vector<json> tables = Tables(document, "TestsOfModelEffects");
  ASSERT_EQ(tables.size(), 1u);
  const json& table = tables[0];
  const size_t nEffects = fixture["model"]["effects"].size();
  const bool constant = !fixture["constant"].is_null();
  ASSERT_EQ(table["rows"].size(), nEffects + (constant ? 1 : 0));
  EXPECT_EQ(table["rows"][0]["labels"].back().get<std::string>(), c.fFirstRow);
  for (const char* other : {"(Intercept)", "(Threshold)"}) {
    if (other != std::string(c.fFirstRow)) {
      EXPECT_TRUE(Row(table, other).is_null()) << other;
    }
  }

  const std::vector<json> functions = Tables(document, "TypeIOrIIIEstimableFunctions");
  ASSERT_EQ(functions.size(), 2u);
  if (!constant) {
    for (const json& f : functions) EXPECT_EQ(f["columns"][0][0].get<std::string>(), "a");
    return;
  }
  const json row = table["rows"][0];
  for (const auto& [type, key] : {std::pair{"Type I", "type1_constant"}, std::pair{"Type III", "type3_constant"}}) {
    SCOPED_TRACE(type);
    const json& reference = fixture[key];
    const double chi = Cell(row, Column(table, "Wald Chi-Square", type));
    EXPECT_NEAR(chi, reference["chisq"].get<double>(), 1e-5 * reference["chisq"].get<double>());
    EXPECT_EQ(Cell(row, Column(table, "df", type)), reference["df"].get<double>());
    const double p = reference["p"].get<double>();
    EXPECT_NEAR(Cell(row, Column(table, "Sig.", type)), p, std::max(1e-3 * p, 1e-300));
  }
  // Each estimable-function table starts with the constant's group, one
  // column per row of its L (named by the parameter the row belongs to).
  for (size_t f = 0; f < functions.size(); ++f) {
    const json& reference = fixture[f == 0 ? "type1_constant" : "type3_constant"];
    const std::vector<int> indices = reference["row_indices"].get<std::vector<int>>();
    for (size_t r = 0; r < indices.size(); ++r) {
      const json& column = functions[f]["columns"][r];
      EXPECT_EQ(column[0].get<std::string>(), c.fFirstRow);
      EXPECT_EQ(column.back().get<std::string>(), "L" + std::to_string(indices[r]));
      // Its coefficients, parameter by parameter.
      const json& l = reference["L"][r];
      ASSERT_EQ(functions[f]["rows"].size(), l.size());
      for (size_t j = 0; j < l.size(); ++j) {
        if (l[j].is_null()) continue;
        EXPECT_NEAR(Cell(functions[f]["rows"][j], static_cast<int>(r)), l[j].get<double>(), 1e-6) << r << " " << j;
      }
    }
    EXPECT_NE(functions[f]["columns"][indices.size()][0].get<std::string>(), c.fFirstRow);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConstantRow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConstantCase>& info) {
                           return std::string(info.param.fFixture);
                         });

} // namespace
