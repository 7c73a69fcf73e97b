// Names in the tables: effects as written, parameter labels with value
// labels, distribution and link names, and the model description footnote
// in each of its forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "frontend/tables/KVLTableLabels.h"
#include "frontend/tables/KVLTableModelNote.h"
#include "tables_fixture.h"

namespace {

using namespace tabletest;

// With no catalogue, a text reads as its key, so expected strings are the keys themselves.
std::string Text(const BpString& s) { return s.Text(nullptr); }
std::string Text(const BpAnnotation& a) { return a.Text(nullptr); }

// A factor's nesting level is its depth in parentheses: {a,0},{b,1},{y,2} reads "a(b(y))". Factors
// at level 0 are joined by "*".
TEST(TablesLabels, EffectsReadAsWritten) {
  const KVLColumnLabels labels = Labels();
  struct Case {
    std::vector<std::pair<int, int>> fFactors;  // column, nesting level, in written order
    std::vector<int> fCovariates;
    bool fCovariatesFirst;
    const char* fExpected;
  };
  auto make = [](const Case& c) {
    QVR::QVRModelEffect e;
    // The order in which covariates and factors are added is the written order: "x*a" has the
    // covariate first.
    if (c.fCovariatesFirst) {
      for (int col : c.fCovariates) e.AddCovariate(col);
    }
    for (auto [col, level] : c.fFactors) e.AddFactor(col, level);
    if (!c.fCovariatesFirst) {
      for (int col : c.fCovariates) e.AddCovariate(col);
    }
    // The covariate is marked nested only when there is one and some factor has level above 0,
    // giving "x(a)" rather than "x*a".
    e.SetCovariateNested(!c.fCovariates.empty() &&
                         std::any_of(c.fFactors.begin(), c.fFactors.end(), [](auto f) { return f.second > 0; }));
    return e;
  };
  const Case cases[] = {
      {{{kA, 0}}, {}, false, "a"},
      {{{kA, 0}, {kB, 0}}, {}, false, "a*b"},
      {{{kB, 0}, {kA, 1}}, {}, false, "b(a)"},
      {{{kA, 0}, {kB, 0}, {kY, 1}}, {}, false, "a*b(y)"},
      {{{kA, 0}, {kB, 1}, {kY, 2}}, {}, false, "a(b(y))"},
      {{}, {kX, kX}, false, "x*x"},
      {{{kA, 0}}, {kX}, true, "x*a"},
      {{{kA, 1}}, {kX}, true, "x(a)"},
  };
  for (const Case& c : cases) EXPECT_EQ(KVLTableLabels::EffectName(make(c), labels), c.fExpected);
}

TEST(TablesLabels, ParametersNameTheirLevelsByValueLabel) {
  QVR::QVRSettings s = NormalSettings();
  QVR::QVRModelEffect ab;
  ab.AddFactor(kA);
  ab.AddFactor(kB);
  ab.AddCovariate(kX);
  // With b registered as a factor, AddModelEffect accepts the a*b*x effect as effect 2, after the
  // two effects NormalSettings already holds.
  s.AddFactor(kB, 2);
  ASSERT_TRUE(s.AddModelEffect(ab));
  const KVLColumnLabels labels = Labels();
  auto label = [&](const QVRRegrParameter& p) { return KVLTableLabels::ParameterLabel(p, s, labels); };
  EXPECT_EQ(Text(label(Intercept())), "(Intercept)");
  EXPECT_FALSE(label(Intercept()).IsVerbatim());  // a catalogue key
  // FactorLevel codes index the column's categories. For a (categories 1, 2, 3), index 0 is code 1
  // with label "Low", and index 1 is code 2, which has no label, so its code shows.
  EXPECT_EQ(Text(label(FactorLevel(0, {kA}, {0}))), "[a=Low]");
  EXPECT_EQ(Text(label(FactorLevel(0, {kA}, {1}))), "[a=2]");  // no value label
  EXPECT_EQ(Text(label(Covariate(1, kX))), "x");
  // Index 2 of a is code 3 "High", and index 1 of b is code 20. Effect 2's covariate x is
  // appended.
  EXPECT_EQ(Text(label(FactorLevel(2, {kA, kB}, {2, 1}))), "[a=High]*[b=20]*x");
  EXPECT_TRUE(label(FactorLevel(0, {kA}, {0})).IsVerbatim());  // data, never translated

  s.SetDistribution(QVR::DistributionType::OrdinalMultinomial);
  // Under the ordinal distribution, a threshold is named by a y category: index 0 is code 0 "No",
  // and index 2 is code 2, which has no label.
  EXPECT_EQ(Text(label(Threshold(0))), "[y=No]");
  EXPECT_EQ(Text(label(Threshold(2))), "[y=2]");
}

TEST(TablesLabels, DistributionAndLinkNames) {
  QVR::QVRSettings s;
  using D = QVR::DistributionType;
  s.SetDistribution(D::NegativeBinomial);
  s.SetDistParam(0.5);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Negative binomial (0.5)");
  // An estimated parameter shows as "MLE" in place of the fixed value.
  s.SetDistParamType(QVR::DistParamType::MLE);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Negative binomial (MLE)");
  s.SetDistribution(D::Poisson);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Poisson");
  // The k = 0 switch turns the Poisson name into the negative binomial with 0.
  s.SetNegBinK0(true);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Negative binomial (0)");
  s.SetDistribution(D::Tweedie);
  s.SetDistParam(1.5);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Tweedie (1.5)");
  s.SetDistribution(D::InverseGaussian);
  EXPECT_EQ(Text(KVLTableLabels::DistributionName(s)), "Inverse Gaussian");

  using L = QVR::LinkType;
  // Link parameters print with their sign. The complementary log-log name takes no parameter.
  EXPECT_EQ(Text(KVLTableLabels::LinkName(L::Power, -1.5)), "Power (-1.5)");
  EXPECT_EQ(Text(KVLTableLabels::LinkName(L::OddsPower, 0)), "Odds power (0)");
  EXPECT_EQ(Text(KVLTableLabels::LinkName(L::CLogLog, 0)), "Complementary log-log");
  EXPECT_EQ(Text(KVLTableLabels::LinkName(L::CumNegLogLog, 0)), "Cumulative negative log-log");
  // A whole percentage prints without decimals.
  EXPECT_EQ(KVLTableLabels::PercentText(95), "95%");
  EXPECT_EQ(KVLTableLabels::PercentText(97.5), "97.5%");
}

TEST(TablesLabels, ModelNoteForms) {
  const KVLColumnLabels labels = Labels();
  struct Case {
    const char* fName;
    std::function<void(QVR::QVRSettings&)> fSetUp;
    const char* fKey;
    const char* fText;
  };
  // In each key, ^n takes the n-th argument. The term list's index follows the others: 2 after the
  // dependent, 3 after a category or trials.
  const Case cases[] = {
      {"terms", [](QVR::QVRSettings&) {}, "Dependent ^1 Model [%1:, ^1:]2",
       "Dependent y Model (Intercept), a, x"},
      {"empty model",
       [](QVR::QVRSettings& s) {
         s = QVR::QVRSettings();
         s.SetDependent(kY);
         // The fresh settings hold no terms, and the intercept is off, so the key has no term
         // list.
         s.SetIntercept(false);
       },
       "Dependent ^1 Model", "Dependent y Model"},
      {"offset variable", [](QVR::QVRSettings& s) { s.SetOffsetVariable(kOff); },
       "Dependent ^1 Model [%1:, ^1:]2 Offset ^3", "Dependent y Model (Intercept), a, x Offset off"},
      {"binomial",
       [](QVR::QVRSettings& s) {
         s.SetDistribution(QVR::DistributionType::Binomial);
         // With reference category 0, the note names the other category, code 1 "Yes". With
         // reference 1, it names "No".
         s.SetDepRefCat(0);
       },
       "Dependent ^1 = ^2 Model [%1:, ^1:]3", "Dependent y = Yes Model (Intercept), a, x"},
      {"binomial, last category the reference, fixed offset",
       [](QVR::QVRSettings& s) {
         s.SetDistribution(QVR::DistributionType::Binomial);
         s.SetDepRefCat(1);
         s.SetOffsetValue(2.5);
       },
       "Dependent ^1 = ^2 Model [%1:, ^1:]3 Offset ^4", "Dependent y = No Model (Intercept), a, x Offset 2.5"},
      {"events and trials",
       [](QVR::QVRSettings& s) {
         s.SetEventsTrials(kEv, kNt);
         s.SetDistribution(QVR::DistributionType::Binomial);
       },
       "Events ^1 Trials ^2 Model [%1:, ^1:]3", "Events ev Trials nt Model (Intercept), a, x"},
      {"events with fixed trials, offset, no terms",
       [](QVR::QVRSettings& s) {
         s = QVR::QVRSettings();
         // Constant trials put the number 10 where a trials variable would go.
         s.SetEventsConstantTrials(kEv, 10);
         s.SetIntercept(false);
         s.SetOffsetVariable(kOff);
       },
       "Events ^1 Trials ^2 Model Offset ^3", "Events ev Trials 10 Model Offset off"},
      {"ordinal", [](QVR::QVRSettings& s) { s.SetDistribution(QVR::DistributionType::OrdinalMultinomial); },
       "Dependent ^1 Model [%1:, ^1:]2", "Dependent y Model (Threshold), a, x"},
  };
  for (const Case& c : cases) {
    // Each case starts from NormalSettings, so unchanged parts keep the intercept, a and x.
    QVR::QVRSettings s = NormalSettings();
    c.fSetUp(s);
    const BpAnnotation note = KVLTableModelNote::Make(s, labels);
    EXPECT_EQ(note.GetText().GetKey(), c.fKey) << c.fName;
    EXPECT_EQ(Text(note), c.fText) << c.fName;
  }
}

TEST(TablesLabels, RedundantModelNoteForms) {
  const KVLColumnLabels labels = Labels();
  QVR::QVRSettings s = NormalSettings();
  s.SetDistribution(QVR::DistributionType::Binomial);
  // Without a reference category set, this binomial key has no "= ^2" part.
  BpAnnotation note = KVLTableModelNote::MakeRedundant(s, labels);
  EXPECT_EQ(note.GetText().GetKey(), "Redundant parameters... Dependent ^1 Model [%1:, ^1:]2");
  EXPECT_EQ(Text(note), "Redundant parameters... Dependent y Model (Intercept), a, x");
  // The fixed offset stays set through the next step, so the events-and-trials key ends with
  // Offset ^4 and the text with "Offset 1".
  s.SetOffsetValue(1);
  EXPECT_EQ(KVLTableModelNote::MakeRedundant(s, labels).GetText().GetKey(),
            "Redundant parameters... Dependent ^1 Model [%1:, ^1:]2 Offset ^3");
  s.SetEventsTrials(kEv, kNt);
  note = KVLTableModelNote::MakeRedundant(s, labels);
  EXPECT_EQ(note.GetText().GetKey(), "Redundant parameters... Events ^1 Trials ^2 Model [%1:, ^1:]3 Offset ^4");
  EXPECT_EQ(Text(note), "Redundant parameters... Events ev Trials nt Model (Intercept), a, x Offset 1");
}

} // namespace
