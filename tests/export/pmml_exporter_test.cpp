// The PMML exporter on hand-made models: every link scored by a standard
// consumer (the test scorer) to the model's own means, the ordinal
// multinomial's cumulative probabilities with the standard's sign
// convention, and the document's structure and failures. Every document
// written validates against the PMML 4.3 schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/pmml_schema.h"
#include "../support/pmml_scorer.h"
#include "engine/links/QVRLinkFunc.h"
#include "pmml_test_model.h"

namespace {

using QVR::DistributionType;
using QVR::ErrorCode;
using QVR::LinkType;
using namespace pmmltest;

// One case to score: the level of A as its category text, the value of x, and the value of the
// offset variable.
struct Point {
  const char* fA;
  double fX;
  double fOffset;
};
// Two cases per level of A, so every test scores both the estimated level and the aliased one.
const std::vector<Point> kPoints{{"1", 0.1, 0.0}, {"2", 0.5, 0.3}, {"1", 0.9, -0.2}, {"2", 0.0, 0.1}};

// The keys are the field names the metadata gives the factor, the covariate and the offset
// variable; the scorer reads every value as text.
Case CaseOf(const Point& p) {
  return {{"A", p.fA}, {"x", std::to_string(p.fX)}, {"off", std::to_string(p.fOffset)}};
}
// std::to_string rounds to six decimals: the model's own value of x is what the case says.
double XOf(const Point& p) { return std::stod(std::to_string(p.fX)); }
// Same rounding as XOf, so the expected linear predictor uses exactly the offset the scorer reads:
// -0.2 becomes "-0.200000" and then -0.2 again.
double OffsetOf(const Point& p) { return std::stod(std::to_string(p.fOffset)); }

// The error relative to b, except that below |b| = 1 it is the absolute error: a = 0.5000001 and b
// = 0.5 give 1e-7, not 2e-7.
double Relative(double a, double b) { return std::fabs(a - b) / std::max(1.0, std::fabs(b)); }

// Copies the children with this element name into a vector, so tests can count them and index them
// in document order.
std::vector<pugi::xml_node> Children(const pugi::xml_node& node, const char* name) {
  std::vector<pugi::xml_node> nodes;
  for (const pugi::xml_node child : node.children(name)) nodes.push_back(child);
  return nodes;
}

// The model element under the document root; pugixml returns an empty node when either level is
// absent, and its attributes then read as empty text.
pugi::xml_node ModelElement(const Scorer& scorer) {
  return scorer.Document().child("PMML").child("GeneralRegressionModel");
}

// For each link, a model with intercept, [A=1] = 0.3, the aliased [A=2] = 0, x = -0.25 and an
// offset variable; each case's document score must match the engine's own inverse link within
// 1e-14.
TEST(PMMLExporter, EveryLinkScoresToTheModelsMeans) {
  struct LinkCase {
    const char* fName;
    DistributionType fDistribution;
    LinkType fLink;
    double fParameter;  // missing: none
    double fIntercept;
    bool fbFixedTrials;
  };
  // The missing value marks a link that takes no parameter; it is still passed to CreateLinkFunc
  // below.
  const double none = MCMV::gMissingValue;
  const std::vector<LinkCase> cases{
      {"identity", DistributionType::Normal, LinkType::Identity, none, 1.2, false},
      {"log", DistributionType::Poisson, LinkType::Log, none, 1.2, false},
      {"power -1", DistributionType::Gamma, LinkType::Power, -1.0, 1.2, false},
      {"power 0.5", DistributionType::InverseGaussian, LinkType::Power, 0.5, 1.2, false},
      {"power 0", DistributionType::Tweedie, LinkType::Power, 0.0, 1.2, false},
      {"negbin", DistributionType::NegativeBinomial, LinkType::NegativeBinomial, 0.7, -1.2, false},
      {"logit", DistributionType::Binomial, LinkType::Logit, none, -1.2, true},
      {"probit", DistributionType::Binomial, LinkType::Probit, none, -1.2, true},
      {"cloglog", DistributionType::Binomial, LinkType::CLogLog, none, -1.2, true},
      {"loglog", DistributionType::Binomial, LinkType::NegLogLog, none, -1.2, true},
      {"logc", DistributionType::Binomial, LinkType::LogComplement, none, -1.2, true},
      {"oddspower 0.5", DistributionType::Binomial, LinkType::OddsPower, 0.5, -1.2, true},
      {"oddspower 0", DistributionType::Binomial, LinkType::OddsPower, 0.0, -1.2, true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.fName);
    TestModel m(c.fDistribution, c.fLink);
    // The Tweedie case needs its power 1.5; its link parameter 0 is not missing and goes through
    // the else branch below.
    if (c.fDistribution == DistributionType::Tweedie) m.fSettings.SetDistParam(1.5);
    // For the negative binomial, the parameter is the distribution's k and goes into both the
    // settings and the model, never into the link parameter.
    if (c.fDistribution == DistributionType::NegativeBinomial) {
      m.fSettings.SetDistParam(c.fParameter);
      m.fModel.fNegBinK = c.fParameter;
    } else if (!MCMV::IsMissing(c.fParameter)) {
      m.fSettings.SetLinkParam(c.fParameter);
    }
    // Events over a fixed count of 3 trials: the document scores expected events, so the expected
    // mean below is the inverse link times 3.
    if (c.fbFixedTrials) {
      ASSERT_TRUE(m.fSettings.SetEventsConstantTrials(kEvents, 3.0));
    }
    m.fSettings.SetOffsetVariable(kOffset);
    m.SetEstimates({c.fIntercept}, 0.3, -0.25);
    const std::string path = TempPath(std::string("link_") + c.fName + ".xml");
    ASSERT_TRUE(m.Write(path).IsOK());

    const Scorer scorer(path);
    const std::unique_ptr<IQVRLinkFunc> link = CreateLinkFunc(c.fLink, c.fParameter);
    for (const Point& p : kPoints) {
      // Level 1 adds 0.3 and level 2 adds nothing, because the aliased level is estimated at 0.
      // For the case {"2", 0.5, 0.3} with intercept 1.2: 1.2 - 0.125 + 0.3 = 1.375.
      const double eta = c.fIntercept + (std::string(p.fA) == "1" ? 0.3 : 0.0) - 0.25 * XOf(p) + OffsetOf(p);
      uint32_t status = kLinkOK;
      const double mean = link->InverseLink(eta, &status) * (c.fbFixedTrials ? 3.0 : 1.0);
      // A status other than kLinkOK means the expected mean is not usable, so the case stops here.
      ASSERT_EQ(status, kLinkOK);
      EXPECT_LT(Relative(scorer.Score(CaseOf(p)).fValue, mean), 1e-14) << "A=" << p.fA << " x=" << p.fX;
    }
    EXPECT_VALID_PMML(path);
  }
}

// Thresholds -0.5 and 0.8, [A=1] = 0.6 and x = 1.1, once with the offset variable and once with
// the fixed offset 0.4. For {"1", 0.1, 0.0} with the fixed offset, s = 0.6 + 0.11 + 0.4 = 1.11, so
// the first cumulative probability is F(-1.61).
TEST(PMMLExporter, OrdinalCumulativeProbabilitiesFollowTheStandardsSigns) {
  // The model: P(Y <= j) = F(θ_j − x′b − offset). The standard's consumer
  // computes F(θ_j + Σ β·x + offset) from the document.
  const std::vector<std::pair<LinkType, const char*>> links{{LinkType::CumLogit, "logit"},
                                                            {LinkType::CumProbit, "probit"},
                                                            {LinkType::CumCLogLog, "cloglog"},
                                                            {LinkType::CumNegLogLog, "loglog"},
                                                            {LinkType::CumCauchit, "cauchit"}};
  for (const auto& [linkType, name] : links) {
    for (const bool offsetVariable : {true, false}) {
      SCOPED_TRACE(std::string(name) + (offsetVariable ? " with an offset variable" : " with an offset value"));
      TestModel m(DistributionType::OrdinalMultinomial, linkType, 2);
      if (offsetVariable) {
        m.fSettings.SetOffsetVariable(kOffset);
      } else {
        m.fSettings.SetOffsetValue(0.4);
      }
      const std::vector<double> thresholds{-0.5, 0.8};
      m.SetEstimates(thresholds, 0.6, 1.1);
      m.SetCovariance();
      const std::string path = TempPath(std::string("ordinal_") + name + (offsetVariable ? "_var" : "_value") + ".xml");
      ASSERT_TRUE(m.Write(path).IsOK());

      const Scorer scorer(path);
      // The response categories are 10, 20 and 30 because TestModel labels category y as 10·(y +
      // 1).
      EXPECT_EQ(scorer.TargetCategories(), (std::vector<std::string>{"10", "20", "30"}));
      // The cumulative links take no parameter, so 0.0 is passed.
      const std::unique_ptr<IQVRLinkFunc> link = CreateLinkFunc(linkType, 0.0);
      for (const Point& p : kPoints) {
        const double s = (std::string(p.fA) == "1" ? 0.6 : 0.0) + 1.1 * XOf(p) + (offsetVariable ? OffsetOf(p) : 0.4);
        const std::vector<double> cumulative = scorer.Score(CaseOf(p)).fvCumulative;
        // One cumulative probability per threshold; none is checked for the last category.
        ASSERT_EQ(cumulative.size(), 2u);
        for (size_t j = 0; j < 2; ++j) {
          uint32_t status = kLinkOK;
          // Uses the model's own sign: threshold minus predictor. The document must carry whatever
          // signs make the consumer reach the same number.
          const double expected = link->InverseLink(thresholds[j] - s, &status);
          EXPECT_LT(Relative(cumulative[j], expected), 1e-14) << "j=" << j << " A=" << p.fA << " x=" << p.fX;
        }
      }
      EXPECT_VALID_PMML(path);
    }
  }
}

TEST(PMMLExporter, OrdinalDocumentNamesTheThresholdsByCategory) {
  TestModel m(DistributionType::OrdinalMultinomial, LinkType::CumLogit, 2);
  m.SetEstimates({-0.5, 0.8}, 0.6, 1.1);
  m.SetCovariance();
  const std::string path = TempPath("ordinal_structure.xml");
  ASSERT_TRUE(m.Write(path).IsOK());
  const Scorer scorer(path);
  const pugi::xml_node model = ModelElement(scorer);
  EXPECT_STREQ(model.attribute("modelType").value(), "ordinalMultinomial");
  EXPECT_STREQ(model.attribute("functionName").value(), "classification");
  EXPECT_STREQ(model.attribute("cumulativeLink").value(), "logit");
  // A cumulative model names its link in cumulativeLink and carries neither linkFunction nor
  // distribution.
  EXPECT_FALSE(model.attribute("linkFunction"));
  EXPECT_FALSE(model.attribute("distribution"));
  // The reference category is the last one, 30.
  EXPECT_STREQ(model.attribute("targetReferenceCategory").value(), "30");

  // The thresholds share P0000001 (listed once); the counter goes on.
  const std::vector<pugi::xml_node> parameters = Children(model.child("ParameterList"), "Parameter");
  // Two thresholds but four parameters: the shared threshold parameter, [A=1], [A=2] and x.
  ASSERT_EQ(parameters.size(), 4u);
  EXPECT_STREQ(parameters[0].attribute("name").value(), "P0000001");
  EXPECT_STREQ(parameters[0].attribute("label").value(), "Intercept");
  EXPECT_STREQ(parameters[1].attribute("name").value(), "P0000002");
  EXPECT_STREQ(parameters[1].attribute("label").value(), "[A=1]");
  EXPECT_STREQ(parameters[3].attribute("label").value(), "x");

  const std::vector<pugi::xml_node> cells = Children(model.child("ParamMatrix"), "PCell");
  // Five cells: the shared threshold parameter once per non-reference target category (10 and 20),
  // then one cell each for [A=1], [A=2] and x.
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_STREQ(cells[0].attribute("targetCategory").value(), "10");
  EXPECT_STREQ(cells[1].attribute("targetCategory").value(), "20");
  EXPECT_STREQ(cells[1].attribute("parameterName").value(), "P0000001");
  // Only the threshold cells name a target category.
  EXPECT_FALSE(cells[2].attribute("targetCategory"));
  // The estimate 0.6 is written as -0.6, because the consumer adds Σ β·x where the model subtracts
  // x′b.
  EXPECT_DOUBLE_EQ(cells[2].attribute("beta").as_double(), -0.6);
  // The fourth cell is [A=2], the aliased level, written with zero degrees of freedom.
  EXPECT_EQ(cells[3].attribute("df").as_int(), 0);

  // The covariance of the document's parameters: a threshold with a turned
  // parameter changes sign, two turned parameters do not.
  const std::vector<pugi::xml_node> covariance = Children(model.child("PCovMatrix"), "PCovCell");
  // These flags prove the two checked cells exist, so the loop cannot pass just because it found
  // nothing.
  bool thresholdByLevel = false;
  bool levelByLevel = false;
  for (const pugi::xml_node& cell : covariance) {
    const std::string row = cell.attribute("pRow").value();
    const std::string col = cell.attribute("pCol").value();
    // SetCovariance zeroes the row and column of [A=2] (P0000003), and the document writes none of
    // its cells.
    EXPECT_NE(row, "P0000003") << "the aliased level has no covariance";
    // [A=1] against the first threshold, which is model index 2 against index 0 (the two
    // thresholds sit at 0 and 1, then [A=1], [A=2], x).
    if (row == "P0000002" && col == "P0000001" && std::string(cell.attribute("tCol").value()) == "10") {
      thresholdByLevel = true;
      // Only [A=1] had its sign turned, so this covariance changes sign.
      EXPECT_DOUBLE_EQ(cell.attribute("value").as_double(), -m.fCovariance.GetElem(2, 0));
    }
    if (row == "P0000004" && col == "P0000002") {
      levelByLevel = true;
      // x (index 4) by [A=1] (index 2): both signs turned, so the product keeps its sign.
      EXPECT_DOUBLE_EQ(cell.attribute("value").as_double(), m.fCovariance.GetElem(4, 2));
    }
  }
  EXPECT_TRUE(thresholdByLevel);
  EXPECT_TRUE(levelByLevel);
  EXPECT_VALID_PMML(path);
}

TEST(PMMLExporter, BinomialClassificationNamesItsTargetAndReference) {
  // With reference 0 the modelled category is "1"; with reference 1 it is "0". Either way the
  // score is the probability of the modelled category.
  for (const int32_t reference : {0, 1}) {
    SCOPED_TRACE(reference);
    TestModel m(DistributionType::Binomial, LinkType::Logit);
    m.fSettings.SetDepRefCat(reference);
    m.fMetadata.AddVariable(Variable(kResponse, "y", QVRPMMLMeasure::Nominal, {{"0", "no"}, {"1", "yes"}}));
    // One case of each response in each level of A, weight 1, so every category has cases.
    QVRFactorCounts counts({kFactor}, {2}, 2);
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t y = 0; y < 2; ++y) counts.Add(&c, y, 1.0);
    }
    m.fModel.fpCounts = &counts;
    m.SetEstimates({0.4}, -0.7, 0.9);
    m.SetCovariance();
    const std::string path = TempPath("binomial_" + std::to_string(reference) + ".xml");
    ASSERT_TRUE(m.Write(path).IsOK());
    const Scorer scorer(path);
    const pugi::xml_node model = ModelElement(scorer);
    const std::string modelled = reference == 0 ? "1" : "0";
    EXPECT_STREQ(model.attribute("functionName").value(), "classification");
    EXPECT_EQ(model.attribute("targetReferenceCategory").value(), reference == 0 ? std::string("0") : "1");
    EXPECT_EQ(scorer.CellTarget(), modelled);
    // Every covariance cell refers to the modelled category in both tRow and tCol.
    for (const pugi::xml_node& cell : Children(model.child("PCovMatrix"), "PCovCell")) {
      EXPECT_EQ(cell.attribute("tRow").value(), modelled);
      EXPECT_EQ(cell.attribute("tCol").value(), modelled);
    }
    // A case at level 2 with no offset set, so the predictor is 0.4 + 0.9·x, with the aliased
    // level adding nothing.
    const Point p = kPoints[1];
    const double eta = 0.4 + 0.9 * XOf(p);
    EXPECT_LT(Relative(scorer.Score(CaseOf(p)).fValue, 1.0 / (1.0 + std::exp(-eta))), 1e-14);
    EXPECT_VALID_PMML(path);
  }
}

TEST(PMMLExporter, DocumentSkeletonAndDataDictionary) {
  TestModel m(DistributionType::Poisson, LinkType::Log);
  m.fSettings.SetOffsetVariable(kOffset);
  m.SetEstimates({0.2}, 0.3, 0.4);
  // A user-missing value of A that is no category, and one that is (a
  // category the model uses is not declared missing).
  QVRPMMLVariable a = Variable(kFactor, "A", QVRPMMLMeasure::Nominal, {{"1", "low"}, {"2", "high"}});
  a.fLabel = "Factor A";
  // "9" is no category, so it is listed as a missing Value; "2" is a category the model uses and
  // is not declared missing. That makes three Values: 1, 2 and 9.
  a.fvMissingValues = {{"9", "not asked"}, {"2", ""}};
  m.fMetadata.AddVariable(a);
  const std::string path = TempPath("skeleton.xml");
  ASSERT_TRUE(m.Write(path).IsOK());
  const Scorer scorer(path);
  const pugi::xml_node pmml = scorer.Document().child("PMML");
  EXPECT_STREQ(pmml.attribute("version").value(), "4.3");
  EXPECT_STREQ(pmml.attribute("xmlns").value(), "http://www.dmg.org/PMML-4_3");
  EXPECT_STREQ(pmml.child("Header").child("Application").attribute("name").value(), "korvel");

  const pugi::xml_node dictionary = pmml.child("DataDictionary");
  // Four fields in the order factor, covariate, response, offset; the events variable in the
  // metadata is not used by this model and is not listed.
  EXPECT_EQ(dictionary.attribute("numberOfFields").as_int(), 4);
  std::vector<std::string> names;
  for (const pugi::xml_node& field : Children(dictionary, "DataField")) names.push_back(field.attribute("name").value());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "x", "y", "off"}));
  const pugi::xml_node factor = dictionary.find_child_by_attribute("DataField", "name", "A");
  EXPECT_STREQ(factor.attribute("displayName").value(), "Factor A");
  EXPECT_STREQ(factor.attribute("optype").value(), "categorical");
  const std::vector<pugi::xml_node> values = Children(factor, "Value");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_STREQ(values[0].attribute("displayValue").value(), "low");
  EXPECT_STREQ(values[2].attribute("value").value(), "9");
  EXPECT_STREQ(values[2].attribute("property").value(), "missing");

  const pugi::xml_node model = ModelElement(scorer);
  EXPECT_STREQ(model.attribute("offsetVariable").value(), "off");
  std::vector<std::string> order;
  for (const pugi::xml_node& child : model.children()) order.push_back(child.name());
  // No covariance was set on this model, and the expected order holds no PCovMatrix.
  EXPECT_EQ(order, (std::vector<std::string>{"MiningSchema", "ParameterList", "FactorList", "CovariateList",
                                             "PPMatrix", "ParamMatrix"}));
  const pugi::xml_node predicted = model.child("MiningSchema").find_child_by_attribute("MiningField", "name", "y");
  EXPECT_STREQ(predicted.attribute("usageType").value(), "predicted");
  const std::vector<pugi::xml_node> pp = Children(model.child("PPMatrix"), "PPCell");
  // Three cells: [A=1] with value 1, [A=2] with value 2, and x with value 1, the covariate's
  // power.
  ASSERT_EQ(pp.size(), 3u);
  EXPECT_STREQ(pp[1].attribute("value").value(), "2");
  EXPECT_STREQ(pp[2].attribute("predictorName").value(), "x");
  EXPECT_STREQ(pp[2].attribute("value").value(), "1");
  EXPECT_VALID_PMML(path);
}

TEST(PMMLExporter, LabelsAndCellsOfProductsAndNestedEffects) {
  // x*x, A*x and x(A): powers, a factor by covariate, a covariate nested in a factor.
  TestModel m(DistributionType::Gamma, LinkType::Power);
  m.fSettings.SetLinkParam(-1.0);
  // x·x is one effect holding the covariate twice; as a parameter it becomes the multiplicity 2
  // set in p2.
  QVR::QVRModelEffect square;
  square.AddCovariate(kCovariate);
  square.AddCovariate(kCovariate);
  QVR::QVRModelEffect byFactor;
  byFactor.AddFactor(kFactor);
  byFactor.AddCovariate(kCovariate);
  QVR::QVRModelEffect nested;
  nested.AddCovariate(kCovariate);
  // x nested in A; category index 1 is the second level, which the labels show as [A=2].
  nested.AddFactor(kFactor, 1);
  nested.SetCovariateNested(true);
  m.fSettings.AddModelEffect(square);
  m.fSettings.AddModelEffect(byFactor);
  m.fSettings.AddModelEffect(nested);
  QVRRegrParameter p2;
  p2.fEffectIndex = 2;
  p2.fvCovariates = {kCovariate};
  p2.fvCovariateMultiplicities = {2};
  QVRRegrParameter p3;
  p3.fEffectIndex = 3;
  p3.fvFactors = {kFactor};
  p3.fvCategories = {1};
  p3.fvCovariates = {kCovariate};
  p3.fvCovariateMultiplicities = {1};
  // p4 copies p3's factor, category and covariate, and differs only in the effect, which is the
  // nested one.
  QVRRegrParameter p4 = p3;
  p4.fEffectIndex = 4;
  m.fvParameters.insert(m.fvParameters.end(), {p2, p3, p4});
  m.fModel.fNonRedundant.Resize(m.NParameters(), true);
  m.SetEstimates({1.5}, 0.2, 0.1);
  // The estimates for x·x, [A=2]·x and x([A=2]), in the order of the parameters appended above.
  m.fModel.fvEstimates.insert(m.fModel.fvEstimates.end(), {0.05, -0.02, 0.03});
  const std::string path = TempPath("products.xml");
  ASSERT_TRUE(m.Write(path).IsOK());

  const Scorer scorer(path);
  const pugi::xml_node model = ModelElement(scorer);
  std::vector<std::string> labels;
  for (const pugi::xml_node& p : Children(model.child("ParameterList"), "Parameter")) {
    labels.push_back(p.attribute("label").value());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Intercept", "[A=1]", "[A=2]", "x", "x * x", "[A=2] * x", "x([A=2])"}));
  const pugi::xml_node square_cell =
      model.child("PPMatrix").find_child_by_attribute("PPCell", "parameterName", "P0000005");
  // The square is one PPCell with value 2, and the next cell belongs to P0000006, not to a second
  // x.
  EXPECT_STREQ(square_cell.attribute("value").value(), "2");
  EXPECT_TRUE(square_cell.next_sibling("PPCell").attribute("parameterName").value() == std::string("P0000006"));

  for (const Point& p : kPoints) {
    const double x = XOf(p);
    const bool level2 = std::string(p.fA) == "2";
    // At level 2 both [A=2]·x and x([A=2]) apply. For {"2", 0.5}: 1.5 + 0.05 + 0.0125 + 0.005 =
    // 1.5675, and the mean is 1/1.5675.
    const double eta = 1.5 + (level2 ? 0.0 : 0.2) + 0.1 * x + 0.05 * x * x + (level2 ? (-0.02 + 0.03) * x : 0.0);
    EXPECT_LT(Relative(scorer.Score(CaseOf(p)).fValue, 1.0 / eta), 1e-14);
  }
  EXPECT_VALID_PMML(path);
}

TEST(PMMLExporter, CovarianceCellsSkipZerosAndAnAllZeroMatrixKeepsOneCell) {
  TestModel m(DistributionType::Normal, LinkType::Identity);
  m.SetEstimates({0.2}, 0.3, 0.4);
  m.SetCovariance();
  m.fModel.fbRobustCovariance = true;
  const std::string path = TempPath("covariance.xml");
  ASSERT_TRUE(m.Write(path).IsOK());
  const Scorer scorer(path);
  const pugi::xml_node matrix = ModelElement(scorer).child("PCovMatrix");
  // Setting fbRobustCovariance writes the matrix with type robust.
  EXPECT_STREQ(matrix.attribute("type").value(), "robust");
  // 4 parameters, 10 elements of the lower triangle, 4 of them in the aliased row or column.
  EXPECT_EQ(Children(matrix, "PCovCell").size(), 6u);
  EXPECT_VALID_PMML(path);

  // An all-zero matrix would leave no cells, so the exporter keeps a single 0.0 cell on the last
  // parameter's diagonal and the element is not empty.
  MCSymMatrix zero(m.NParameters());
  m.fModel.fpCovariance = &zero;
  m.fModel.fbRobustCovariance = false;
  const std::string zeroPath = TempPath("covariance_zero.xml");
  ASSERT_TRUE(m.Write(zeroPath).IsOK());
  const Scorer zeroScorer(zeroPath);
  const std::vector<pugi::xml_node> cells = Children(ModelElement(zeroScorer).child("PCovMatrix"), "PCovCell");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_STREQ(cells[0].attribute("pRow").value(), "P0000004");
  EXPECT_STREQ(cells[0].attribute("pCol").value(), "P0000004");
  EXPECT_STREQ(cells[0].attribute("value").value(), "0.0");
  EXPECT_VALID_PMML(zeroPath);

  // A parameter file: no covariance at all.
  m.fModel.fpCovariance = nullptr;
  const std::string plainPath = TempPath("covariance_none.xml");
  ASSERT_TRUE(m.Write(plainPath).IsOK());
  EXPECT_FALSE(ModelElement(Scorer(plainPath)).child("PCovMatrix"));
}

TEST(PMMLExporter, ACategoryWithoutCasesIsNotListed) {
  TestModel m(DistributionType::Poisson, LinkType::Log);
  m.fMetadata.AddVariable(
      Variable(kFactor, "A", QVRPMMLMeasure::Nominal, {{"1", ""}, {"2", ""}, {"3", "only in excluded cases"}}));
  // No response categories; the response argument -1 goes with that. Levels 0 and 1 get weights 2
  // and 4, and level 2 (category "3") gets none.
  QVRFactorCounts counts({kFactor}, {3}, 0);
  for (const int32_t c : {0, 1, 1}) counts.Add(&c, -1, 2.0);
  m.fModel.fpCounts = &counts;
  m.SetEstimates({0.2}, 0.3, 0.4);
  const std::string path = TempPath("excluded_category.xml");
  ASSERT_TRUE(m.Write(path).IsOK());
  const Scorer scorer(path);
  const pugi::xml_node factor =
      scorer.Document().child("PMML").child("DataDictionary").find_child_by_attribute("DataField", "name", "A");
  std::vector<std::string> values;
  for (const pugi::xml_node& v : Children(factor, "Value")) values.push_back(v.attribute("value").value());
  // Category 3 has no cases and is left out of the dictionary, even though the metadata names it.
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));
  EXPECT_VALID_PMML(path);
}

TEST(PMMLExporter, FixedTrialsNegativeBinomialAndThresholdOnlyModels) {
  // Events with a fixed number of trials.
  TestModel trials(DistributionType::Binomial, LinkType::Logit);
  ASSERT_TRUE(trials.fSettings.SetEventsConstantTrials(kEvents, 5.0));
  trials.SetEstimates({0.2}, 0.3, 0.4);
  const std::string trialsPath = TempPath("trials_value.xml");
  ASSERT_TRUE(trials.Write(trialsPath).IsOK());
  const Scorer trialsScorer(trialsPath);
  const pugi::xml_node trialsModel = ModelElement(trialsScorer);
  // A fixed count of trials is written as trialsValue, and the binomial events model is scored as
  // regression.
  EXPECT_STREQ(trialsModel.attribute("trialsValue").value(), "5");
  EXPECT_STREQ(trialsModel.attribute("functionName").value(), "regression");
  EXPECT_VALID_PMML(trialsPath);

  // The negative binomial with k fixed at 0 is the Poisson model.
  TestModel k0(DistributionType::Poisson, LinkType::Log);
  // The negative binomial with k fixed at 0 is written as a Poisson model with linkParameter 0 and
  // no distParameter.
  k0.fSettings.SetNegBinK0(true);
  k0.SetEstimates({0.2}, 0.3, 0.4);
  const std::string k0Path = TempPath("negbin_k0.xml");
  ASSERT_TRUE(k0.Write(k0Path).IsOK());
  const Scorer k0Scorer(k0Path);
  const pugi::xml_node k0Model = ModelElement(k0Scorer);
  EXPECT_STREQ(k0Model.attribute("distribution").value(), "poisson");
  EXPECT_STREQ(k0Model.attribute("linkParameter").value(), "0");
  EXPECT_FALSE(k0Model.attribute("distParameter"));
  EXPECT_VALID_PMML(k0Path);

  // An ordinal model of thresholds alone still has every required element.
  TestModel thresholds(DistributionType::OrdinalMultinomial, LinkType::CumProbit, 1);
  // The settings are rebuilt with no factors, covariates or effects, so the one parameter left is
  // the threshold.
  thresholds.fSettings = QVR::QVRSettings();
  thresholds.fSettings.SetDistribution(DistributionType::OrdinalMultinomial);
  thresholds.fSettings.SetLink(LinkType::CumProbit);
  thresholds.fSettings.SetDependent(kResponse);
  thresholds.fvParameters.resize(1);
  thresholds.fModel.fvEstimates = {0.3};
  thresholds.fModel.fNonRedundant = MCBitSet(1, true);
  // Counts with no factors: the null pointer stands for the empty combination, with one case in
  // each of the two response categories.
  QVRFactorCounts counts({}, {}, 2);
  counts.Add(nullptr, 0, 1.0);
  counts.Add(nullptr, 1, 1.0);
  thresholds.fModel.fpCounts = &counts;
  thresholds.SetCovariance();
  const std::string thresholdsPath = TempPath("thresholds_only.xml");
  ASSERT_TRUE(thresholds.Write(thresholdsPath).IsOK());
  const Scorer scorer(thresholdsPath);
  const pugi::xml_node model = ModelElement(scorer);
  EXPECT_TRUE(model.child("PPMatrix"));
  EXPECT_FALSE(model.child("FactorList"));
  // With no predictors, P(Y ≤ first) = Φ(0.3), written here through erfc.
  EXPECT_LT(Relative(scorer.Score({}).fvCumulative.at(0), 0.5 * std::erfc(-0.3 / std::sqrt(2.0))), 1e-15);
  EXPECT_VALID_PMML(thresholdsPath);
}

// Each case breaks one input; the export must fail with that error code and must write nothing to
// the stream.
TEST(PMMLExporter, FailuresLeaveTheStreamUnwritten) {
  struct FailureCase {
    const char* fName;
    ErrorCode fCode;
    int32_t fVariable;  // -1: no variable detail
  };
  const std::vector<FailureCase> cases{{"no metadata", ErrorCode::NoMetadataForVar, kCovariate},
                                       {"no categories", ErrorCode::NoFactorCategs, kFactor},
                                       {"covariance order", ErrorCode::InvalidCovarianceMatrix, -1},
                                       {"no category with cases", ErrorCode::PMMLNoCategory, kFactor}};
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.fName);
    TestModel m(DistributionType::Poisson, LinkType::Log);
    m.SetEstimates({0.2}, 0.3, 0.4);
    MCSymMatrix wrong(2);
    QVRFactorCounts empty({kFactor}, {2}, 0);
    QVRPMMLMetadata metadata;
    switch (c.fCode) {
      case ErrorCode::NoMetadataForVar:
        // Metadata for the response and A only, so x has none, and the error names the covariate.
        metadata.AddVariable(*m.fMetadata.FindVariable(kResponse));
        metadata.AddVariable(*m.fMetadata.FindVariable(kFactor));
        m.fMetadata = metadata;
        break;
      case ErrorCode::NoFactorCategs:
        // A's metadata without categories.
        m.fMetadata.AddVariable(Variable(kFactor, "A", QVRPMMLMeasure::Nominal));
        break;
      case ErrorCode::InvalidCovarianceMatrix:
        // A 2×2 covariance for a model of four parameters.
        m.fModel.fpCovariance = &wrong;
        break;
      default:
        // Counts with no cases in any level of A, which leaves no category to list.
        m.fModel.fpCounts = &empty;
        break;
    }
    std::string bytes;
    const QVR::QVRStatus status = m.Write(TempPath("failure.xml"), &bytes);
    EXPECT_TRUE(status.IsError());
    EXPECT_TRUE(status.HasCode(c.fCode)) << status.GetCode();
    if (c.fVariable >= 0) {
      // The first integer parameter of the status holds the variable's column index.
      EXPECT_EQ(status.GetIntParam(0), c.fVariable);
    }
    EXPECT_TRUE(bytes.empty());
  }
}

} // namespace
