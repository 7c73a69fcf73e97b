// Categorical and Continuous Variable Information from hand-made data
// summaries.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRFactorCounts.h"
#include "frontend/tables/KVLTableVariableInformation.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;
using Json = nlohmann::json;
using Paths = std::vector<JTable::Path>;
using Texts = std::vector<std::string>;

struct Model {
  // Descriptives is asked for here; the last test swaps in Fit to show that the continuous table
  // then is not made.
  std::unique_ptr<KVLValidSpecs> fpSpecs = Specs({KVLPrintOption::Descriptives});
  QVR::QVRSettings fSettings = NormalSettings();
  std::vector<QVRRegrParameter> fvParameters = NormalParameters();
  KVLColumnLabels fLabels = Labels();
  // The context is rebuilt on each call, so changes made to the fields after construction are
  // seen.
  KVLTableContext Ctx() const { return Context(*fpSpecs, fSettings, fLabels, fvParameters); }
};

// Cases (a code, response code, frequency weight): a = Low twice, 2 once, High once.
QVRFactorCounts Counts(int nDepCats) {
  // One factor, kA, with three levels and nDepCats response categories.
  QVRFactorCounts counts({kA}, {3}, nDepCats);
  // Weighted, code 0 has 2+1=3, code 1 has 3 and code 2 has 2, 8 in all; response 0 has 2+2=4 of
  // 8, that is 50%, from two cases.
  const int cases[][3] = {{0, 0, 2}, {0, 1, 1}, {1, 1, 3}, {2, 0, 2}};
  // Without dependent categories each case is added with response -1.
  for (const auto& c : cases) counts.Add(&c[0], nDepCats > 0 ? c[1] : -1, c[2]);
  return counts;
}

TEST(TablesVariableInfo, BinomialDependentAndFactorWithFrequencyWeights) {
  Model m;
  m.fSettings.SetDistribution(QVR::DistributionType::Binomial);
  m.fSettings.SetLink(QVR::LinkType::Logit);
  m.fSettings.SetDepRefCat(1);
  // With a frequency weight the table adds an Unweighted N column; the events test below, with no
  // weight, has only two.
  m.fSettings.SetFrequencyWeight(kW);
  const QVRFactorCounts counts = Counts(2);
  Output out;
  ASSERT_NE(KVLTableVariableInformation::MakeCategorical(out.fProcedure, m.Ctx(), {nullptr, &counts, nullptr}),
            nullptr);
  const JTable t = out.Table("CategoricalVariableInformation");
  EXPECT_EQ(t.Title(), "Categorical Variable Information");
  EXPECT_EQ(t.Columns(), (Paths{{"N"}, {"Percent"}, {"Unweighted N"}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Dependent Variable", "y", "No"},
                             {"Dependent Variable", "y", "Yes"},
                             {"Dependent Variable", "y", "Total"},
                             {"Factor", "a", "Low"},
                             {"Factor", "a", "2"},
                             {"Factor", "a", "High"},
                             {"Factor", "a", "Total"}}));
  EXPECT_EQ(t.RowCells({"Dependent Variable", "y", "No"}), (Json{4.0, 50.0, 2.0}));
  // Code 1 carries weight 3 of 8, so 37.5%, from a single case.
  EXPECT_EQ(t.RowCells({"Factor", "a", "2"}), (Json{3.0, 37.5, 1.0}));
  EXPECT_EQ(t.RowCells({"Factor", "a", "Total"}), (Json{8.0, 100.0, 4.0}));
  EXPECT_EQ(t.TitleNotes(), (Texts{"Dependent y = No Model (Intercept), a, x"}));
}

TEST(TablesVariableInfo, EventsAndTrials) {
  Model m;
  m.fSettings.SetEventsTrials(kEv, kNt);
  m.fSettings.SetDistribution(QVR::DistributionType::Binomial);
  m.fSettings.SetLink(QVR::LinkType::Logit);
  const QVRFactorCounts counts = Counts(0);
  QVREventsCount events;
  // Events 3·1+1·2=5 and trials 10·1+5·2=20, so 15 non-events: 25% and 75%.
  events.Add(3, 10, 1);
  events.Add(1, 5, 2);
  Output out;
  KVLTableVariableInformation::MakeCategorical(out.fProcedure, m.Ctx(), {nullptr, &counts, &events});
  const JTable t = out.Table("CategoricalVariableInformation");
  EXPECT_EQ(t.Columns(), (Paths{{"N"}, {"Percent"}}));
  const JTable::Path group{"Dependent Variable", "ev", "Trials variable: nt"};
  auto row = [&group](const char* leaf) {
    JTable::Path p = group;
    p.push_back(leaf);
    return p;
  };
  EXPECT_EQ(t.Rows()[0], row("Events"));
  EXPECT_EQ(t.RowCells(row("Events")), (Json{5.0, 25.0}));
  EXPECT_EQ(t.RowCells(row("Non-Events")), (Json{15.0, 75.0}));
  EXPECT_EQ(t.RowCells(row("Total")), (Json{20.0, 100.0}));
  // Three dependent rows plus the factor's three levels and its total.
  EXPECT_EQ(t.Rows().size(), 7u);  // and the factor

  Model fixed;
  // With a constant number of trials, the group label states that number instead of a trials
  // variable.
  fixed.fSettings.SetEventsConstantTrials(kEv, 10);
  fixed.fSettings.SetDistribution(QVR::DistributionType::Binomial);
  Output constant;
  KVLTableVariableInformation::MakeCategorical(constant.fProcedure, fixed.Ctx(), {nullptr, &counts, &events});
  EXPECT_EQ(constant.Table("CategoricalVariableInformation").Rows()[0],
            (JTable::Path{"Dependent Variable", "ev", "Number of trials = 10", "Events"}));
}

TEST(TablesVariableInfo, ContinuousVariables) {
  Model m;
  m.fSettings.SetOffsetVariable(kOff);
  m.fSettings.SetOmegaWeight(kSw);
  QVRDataStats stats;
  DataStat x;
  x.fVarIndex = kX;
  // N 3, mean 3, sample variance (4+1+9)/2=7.
  for (double v : {1.0, 2.0, 6.0}) x.Update(v, 1.0);
  stats.fvCovariates = {x};
  stats.fOffset.fVarIndex = kOff;
  stats.fOffset.Update(0.5, 1.0);
  stats.fOmega.fVarIndex = kSw;
  stats.fDependent.fVarIndex = kY;
  // Weight 2 each: N 4, mean 15, sum of weighted squares 2·25+2·25=100 over N-1=3.
  for (double v : {10.0, 20.0}) stats.fDependent.Update(v, 2.0);
  Output out;
  ASSERT_NE(KVLTableVariableInformation::MakeContinuous(out.fProcedure, m.Ctx(), {&stats, nullptr, nullptr}),
            nullptr);
  const JTable t = out.Table("ContinuousVariableInformation");
  EXPECT_EQ(t.Title(), "Continuous Variable Information");
  EXPECT_EQ(t.Columns(), (Paths{{"N"}, {"Minimum"}, {"Maximum"}, {"Mean"}, {"Std. Deviation"}}));
  EXPECT_EQ(t.Rows(), (Paths{{"Dependent Variable", "y"}, {"Covariate", "x"}, {"Offset", "off"},
                             {"Scale Weight", "sw"}}));
  EXPECT_EQ(t.RowCells({"Covariate", "x"}), (Json{3.0, 1.0, 6.0, 3.0, std::sqrt(7.0)}));
  const Json y = t.RowCells({"Dependent Variable", "y"});
  EXPECT_EQ(y[0], 4.0);
  EXPECT_DOUBLE_EQ(y[4].get<double>(), std::sqrt(100.0 / 3.0));
  // One case of unit weight: no standard deviation; no case at all: nothing.
  EXPECT_EQ(t.RowCells({"Offset", "off"}), (Json{1.0, 0.5, 0.5, 0.5, nullptr}));
  EXPECT_EQ(t.RowCells({"Scale Weight", "sw"}), (Json{0.0, nullptr, nullptr, nullptr, nullptr}));
}

TEST(TablesVariableInfo, NotMadeWithoutRowsOrDescriptives) {
  Model m;
  // Default settings with only a dependent and an intercept: no factor and a normal dependent.
  m.fSettings = QVR::QVRSettings();
  m.fSettings.SetDependent(kY);
  m.fvParameters = {Intercept()};
  const QVRFactorCounts counts({}, {}, 0);
  QVRDataStats stats;
  Output out;
  // A normal dependent and nothing else: no categorical variable.
  EXPECT_EQ(KVLTableVariableInformation::MakeCategorical(out.fProcedure, m.Ctx(), {&stats, &counts, nullptr}),
            nullptr);
  // The dependent alone still makes the continuous table, even with empty stats.
  EXPECT_NE(KVLTableVariableInformation::MakeContinuous(out.fProcedure, m.Ctx(), {&stats, &counts, nullptr}),
            nullptr);
  m.fpSpecs = Specs({KVLPrintOption::Fit});
  EXPECT_EQ(KVLTableVariableInformation::MakeContinuous(out.fProcedure, m.Ctx(), {&stats, &counts, nullptr}),
            nullptr);
  // The categorical call made nothing and the Fit-only call made nothing, so one table remains.
  EXPECT_EQ(out.TableIds(), (Texts{"ContinuousVariableInformation"}));
}

} // namespace
