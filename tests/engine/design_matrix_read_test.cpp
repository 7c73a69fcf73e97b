// The design matrix's first pass and its rows: parameter positions, skipped
// records, data statistics and the data transformation.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"

namespace {

using QVR::QVRModelEffect;
using QVR::QVRSettings;
using QVR::QVRStatus;

// Columns: 0 y, 1 A (2 levels), 2 B (3 levels), 3 x, 4 frequency weight.
QVRSettings BaseSettings(bool intercept, bool transform) {
  QVRSettings s;
  s.SetDependent(0);
  // AddFactor takes the column and its number of categories: A in column 1 with 2 categories, B in
  // column 2 with 3.
  s.AddFactor(1, 2);
  s.AddFactor(2, 3);
  s.AddCovariate(3);
  s.SetFrequencyWeight(4);
  s.SetIntercept(intercept);
  s.SetDataTransform(transform);
  return s;
}

// Builds one model effect. A covariate listed twice forms a power, and nesting gives each factor's
// level, 0 for every factor when left out.
QVRModelEffect Effect(std::vector<int32_t> factors, std::vector<int32_t> covariates, std::vector<int32_t> nesting = {}) {
  QVRModelEffect e;
  for (size_t i = 0; i < factors.size(); ++i) e.AddFactor(factors[i], nesting.empty() ? 0 : nesting[i]);
  for (const int32_t c : covariates) e.AddCovariate(c);
  return e;
}

// A and B crossed, with the combination (A=1, B=0) absent.
std::vector<MCCommon::Record> CrossedRecords() {
  // Five A×B combinations are observed, and the frequency weights in column 4 sum to 9.
  return {{1.0, 0, 0, 0.5, 1}, {2.0, 0, 1, 1.5, 2}, {0.5, 0, 2, -1.0, 1},
          {3.0, 1, 1, 2.0, 1}, {1.5, 1, 2, 0.0, 3}, {2.5, 0, 0, 1.0, 1}};
}

struct Fixture {
  QVRSettings settings;
  MCCommon::MemoryRecordIter iterator;
  std::unique_ptr<QVRDesignMatrix> dm;
  QVRStatus status;
  // The constructor reads every record at once, so each test checks status and the design matrix
  // right after construction.
  Fixture(QVRSettings s, std::vector<MCCommon::Record> records) : settings(std::move(s)), iterator(std::move(records)) {
    dm = std::make_unique<QVRDesignMatrix>(settings);
    dm->ReadRecords(status, &iterator);
  }
  // Returns only the effect values of one record and fails the test if GetRow reports a status
  // that is not OK.
  std::vector<double> Row(const MCCommon::Record& record) {
    QVRDesignMatrixRow row;
    QVRStatus st;
    dm->GetRow(st, record, row, false);
    EXPECT_TRUE(st.IsOK());
    return row.fvEffectValues;
  }
};

TEST(DesignMatrixPositions, CrossedEffectWithMissingCombinationCovariateSquareAndNesting) {
  QVRSettings s = BaseSettings(true, false);
  s.AddModelEffect(Effect({1, 2}, {}));        // A*B: 5 observed combinations
  s.AddModelEffect(Effect({}, {3, 3}));        // x*x
  s.AddModelEffect(Effect({2, 1}, {}, {0, 1}));  // B(A): combinations ordered by (B, A)
  Fixture f(s, CrossedRecords());
  ASSERT_TRUE(f.status.IsOK());
  // Only observed combinations get a column: 1 intercept + 5 for A*B + 1 for x*x + 5 for B(A) =
  // 12.
  EXPECT_EQ(f.dm->GetParamSize(), 1 + 5 + 1 + 5);
  // Each effect starts where the previous one ends: 1, then 1 + 5 = 6, then 6 + 1 = 7.
  EXPECT_EQ(f.dm->GetEffect(0).GetStart(), 1);
  EXPECT_EQ(f.dm->GetEffect(1).GetStart(), 6);
  EXPECT_EQ(f.dm->GetEffect(2).GetStart(), 7);

  // A*B positions: (0,0) (0,1) (0,2) (1,1) (1,2); B(A): (0,0) (1,0) (1,1) (2,0) (2,1).
  const std::vector<std::vector<int32_t>> abOrder = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}};
  // B(A) lists B first, so sorting the (B, A) pairs gives A = 0 alone for B = 0, then A = 0 and 1
  // for B = 1 and again for B = 2.
  const std::vector<std::vector<int32_t>> baOrder = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < 5; ++i) {
    f.dm->GetEffect(0).GetCategories(i, codes);
    EXPECT_EQ(codes, abOrder[i]);
    f.dm->GetEffect(2).GetCategories(i, codes);
    EXPECT_EQ(codes, baOrder[i]);
  }
  // Record (A=1, B=1, x=2): intercept, A*B position 3, x² = 4, B(A) position 2.
  std::vector<double> expected(12, 0.0);
  expected[0] = 1.0;
  expected[1 + 3] = 1.0;
  expected[6] = 4.0;
  expected[7 + 2] = 1.0;
  // (A=1, B=1) is entry 3 of abOrder, so column 1 + 3. As (B=1, A=1) it is entry 2 of baOrder, so
  // column 7 + 2. x = 2 squared puts 4 in column 6.
  EXPECT_EQ(f.Row({3.0, 1, 1, 2.0, 1}), expected);
  // The absent combination cannot form a row position.
  QVRDesignMatrixRow row;
  QVRStatus st;
  // No record had A = 1 with B = 0, so that combination has no column and the row is flagged
  // invalid instead of being placed.
  f.dm->GetRow(st, MCCommon::Record{1.0, 1, 0, 1.0, 1}, row, false);
  EXPECT_TRUE(row.fbInvalid);

  const std::vector<QVRRegrParameter> params = f.dm->GetRegrParameters();
  ASSERT_EQ(params.size(), 12u);
  EXPECT_TRUE(params[0].IsIntercept());
  // Parameter 4 is A*B position 3 (A=1, B=1), parameter 6 is x*x with x counted twice, and
  // parameter 9 is B(A) position 2 with the nesting {0, 1} given to Effect.
  EXPECT_EQ(params[4].fvCategories, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(params[6].fvCovariateMultiplicities, std::vector<int32_t>{2});
  EXPECT_EQ(params[9].fvNestingLevels, (std::vector<int32_t>{0, 1}));
  // With one A*B combination never observed, IsComplete reports false.
  EXPECT_FALSE(f.dm->IsComplete());
}

TEST(DesignMatrixRecords, InvalidRecordsAreSkippedAndCounted) {
  struct Case {
    const char* name;
    MCCommon::Record record;
  };
  // The short record has only three columns, so both x (column 3) and the weight (column 4) are
  // absent.
  const std::vector<Case> cases = {
      {"factor code outside its categories", {1.0, 2, 0, 0.5, 1}},
      {"negative factor code", {1.0, -1, 0, 0.5, 1}},
      {"missing covariate", {1.0, 0, 0, MCMV::gMissingValue, 1}},
      {"weight 0", {1.0, 0, 0, 0.5, 0}},
      {"negative weight", {1.0, 0, 0, 0.5, -2}},
      {"negative response of a Poisson model", {-1.0, 0, 0, 0.5, 1}},
      {"record too short for the covariate", {1.0, 0, 0}},
  };
  for (const Case& c : cases) {
    QVRSettings s = BaseSettings(true, false);
    // Poisson with a log link makes a negative response invalid; the normal case below accepts
    // one.
    s.SetDistribution(QVR::DistributionType::Poisson);
    s.SetLink(QVR::LinkType::Log);
    s.AddModelEffect(Effect({1}, {}));
    // Each bad record sits between valid ones of weight 1 and 2. All 3 count as read, 2 as
    // complete, the weight sum is 3 and the status is only a warning.
    std::vector<MCCommon::Record> records = {{1.0, 0, 0, 0.5, 1}, c.record, {2.0, 1, 2, 0.5, 2}};
    Fixture f(s, records);
    EXPECT_TRUE(f.status.IsWarning()) << c.name;
    EXPECT_EQ(f.dm->GetNRecords(), 3) << c.name;
    EXPECT_EQ(f.dm->GetNCompleteRecords(), 2) << c.name;
    EXPECT_DOUBLE_EQ(f.dm->GetSumWeights(), 3.0) << c.name;
  }
  // Events above trials.
  QVRSettings s;
  // Events are in column 0 and trials in column 1. {6, 5} has more events than trials, {-1, 3} has
  // negative events and {1, 0} has no trials. That leaves {2, 5} and {0, 3}: 5 + 3 = 8 trials and
  // 2 + 0 = 2 events.
  s.SetEventsTrials(0, 1);
  s.SetDistribution(QVR::DistributionType::Binomial);
  s.SetLink(QVR::LinkType::Logit);
  s.SetIntercept(true);
  Fixture f(s, {{2, 5}, {6, 5}, {0, 3}, {-1, 3}, {1, 0}});
  EXPECT_EQ(f.dm->GetNCompleteRecords(), 2);
  EXPECT_DOUBLE_EQ(f.dm->GetTotalTrials(), 8.0);
  EXPECT_DOUBLE_EQ(f.dm->GetEventsCount().fWeightedEvents, 2.0);
  // A normal response may be negative; no valid record at all is an error.
  QVRSettings normal = BaseSettings(true, false);
  Fixture g(normal, {{-1.0, 0, 0, 0.5, 1}});
  EXPECT_TRUE(g.status.IsOK());
  // The only record has weight 0, so nothing is usable and reading fails with NoValidRecords
  // instead of a warning.
  Fixture h(normal, {{-1.0, 0, 0, 0.5, 0}});
  EXPECT_TRUE(h.status.IsError());
  EXPECT_TRUE(h.status.HasCode(QVR::ErrorCode::NoValidRecords));
}

TEST(DesignMatrixDataStats, WeightedMomentsMatchDirectComputation) {
  QVRSettings s = BaseSettings(true, false);
  // Column 5 holds a second weight, and each record carries a sixth column for it.
  s.SetOmegaWeight(5);
  const std::vector<MCCommon::Record> records = {{1.0, 0, 0, 0.5, 1, 2},  {2.0, 0, 1, 1.5, 2, 1},
                                                 {0.5, 0, 2, -1.0, 1, 1}, {3.0, 1, 1, 2.0, 1, 0.5},
                                                 {1.5, 1, 2, 0.0, 3, 1},  {2.5, 0, 0, 1.0, 1.5, 4}};
  Fixture f(s, records);
  ASSERT_TRUE(f.status.IsOK());
  // Reference moments: the weight is the frequency weight, times the column-5 weight when
  // twoWeights is set. M2 is the weighted sum of squared deviations, and the standard deviation
  // divides it by the weight sum minus 1.
  auto direct = [&](int column, bool twoWeights, double& mean, double& m2, double& sd, double& w) {
    w = 0.0;
    double sum = 0.0;
    for (const auto& r : records) {
      const double weight = r[4] * (twoWeights ? r[5] : 1.0);
      w += weight;
      sum += weight * r[column];
    }
    mean = sum / w;
    m2 = 0.0;
    for (const auto& r : records) m2 += r[4] * (twoWeights ? r[5] : 1.0) * (r[column] - mean) * (r[column] - mean);
    sd = std::sqrt(m2 / (w - 1.0));
  };
  const QVRDataStats& stats = f.dm->GetDataStatistics();
  const struct {
    const DataStat* stat;
    int column;
    bool twoWeights;
  } checks[] = {{&stats.fvCovariates[0], 3, false}, {&stats.fDependent, 0, false},
                {&stats.fDependent2W, 0, true}, {&stats.fOmega, 5, false}};
  for (const auto& c : checks) {
    double mean, m2, sd, w;
    direct(c.column, c.twoWeights, mean, m2, sd, w);
    EXPECT_NEAR(c.stat->fMean, mean, 1e-14);
    EXPECT_NEAR(c.stat->fM2, m2, 1e-13);
    EXPECT_NEAR(c.stat->fStdDev, sd, 1e-14);
    EXPECT_DOUBLE_EQ(c.stat->fWeightedN, w);
    // The unweighted count is the six records, whatever the weights.
    EXPECT_DOUBLE_EQ(c.stat->fUnweightedN, 6.0);
  }
  EXPECT_DOUBLE_EQ(stats.fvCovariates[0].fMin, -1.0);
  EXPECT_DOUBLE_EQ(stats.fvCovariates[0].fMax, 2.0);
  // No offset column was set, so the offset statistics carry index -1.
  EXPECT_EQ(stats.fOffset.fVarIndex, -1);
  EXPECT_DOUBLE_EQ(f.dm->GetFactorCounts().GetWeighted(1)[2], 4.0);  // B = 2: weights 1 + 3
  // The unweighted count of A = 0 is records 1, 2, 3 and 6.
  EXPECT_DOUBLE_EQ(f.dm->GetFactorCounts().GetUnweighted(0)[0], 4.0);
}

TEST(DesignMatrixDataStats, OverflowingCovariateIsAnError) {
  QVRSettings s = BaseSettings(true, false);
  // Each ±1e308 fits in a double, but second moments of these values go past the double range, and
  // reading reports the overflow error code.
  Fixture f(s, {{1.0, 0, 0, 1e308, 1}, {1.0, 0, 0, -1e308, 1}, {1.0, 0, 0, 1e308, 1}});
  EXPECT_TRUE(f.status.HasCode(QVR::ErrorCode::InvalidRecordsOverflow));
}

// Centers and scales of the transformed columns, and the maps R and T.
TEST(DesignMatrixTransform, CentersScalesAndMaps) {
  const std::vector<MCCommon::Record> records = CrossedRecords();
  // Both runs share the checks, but the centering rule depends on whether there is an intercept.
  for (const bool intercept : {true, false}) {
    QVRSettings s = BaseSettings(intercept, true);
    s.AddCovariate(5);  // a constant covariate
    s.AddModelEffect(Effect({}, {3}));
    s.AddModelEffect(Effect({1}, {}));
    s.AddModelEffect(Effect({2}, {3}));
    s.AddModelEffect(Effect({}, {5}));
    std::vector<MCCommon::Record> withConst;
    for (auto r : records) {
      // Appends column 5 with value 2.5 to every record, giving a covariate with no spread.
      r.Resize(6, 2.5);
      withConst.push_back(r);
    }
    Fixture f(s, withConst);
    ASSERT_TRUE(f.status.IsOK());
    const int32_t first = intercept ? 1 : 0;
    const DataStat& x = f.dm->GetDataStatistics().fvCovariates[0];
    // With an intercept a column is centered on its weighted mean and scaled by its standard
    // deviation. Without one it is not centered, and the scale becomes sqrt(sd² + mean²).
    if (intercept) {
      EXPECT_DOUBLE_EQ(f.dm->GetCenter(first), x.fMean);
      EXPECT_DOUBLE_EQ(f.dm->GetScale(first), x.fStdDev);
    } else {
      EXPECT_DOUBLE_EQ(f.dm->GetCenter(first), 0.0);
      EXPECT_DOUBLE_EQ(f.dm->GetScale(first), std::sqrt(x.fStdDev * x.fStdDev + x.fMean * x.fMean));
    }
    // The indicator column of A = 0: weighted share 6/9 of ones.
    double w = 0, m = 0, m2 = 0;
    // The weight sum must be complete before the mean loop, because each term of that loop divides
    // by it.
    for (const auto& r : records) w += r[4];
    for (const auto& r : records) m += r[4] * (r[1] == 0 ? 1.0 : 0.0) / w;
    for (const auto& r : records) m2 += r[4] * std::pow((r[1] == 0 ? 1.0 : 0.0) - m, 2);
    const double sd = std::sqrt(m2 / (w - 1));
    // Column first + 1 is the A = 0 indicator, the first column of the A effect, which follows the
    // single x column.
    EXPECT_NEAR(f.dm->GetCenter(first + 1), intercept ? m : 0.0, 1e-14);
    EXPECT_NEAR(f.dm->GetScale(first + 1), intercept ? sd : std::sqrt(sd * sd + m * m), 1e-14);
    // The constant covariate: not centered, scaled by its value.
    const int32_t last = f.dm->GetParamSize() - 1;
    EXPECT_DOUBLE_EQ(f.dm->GetCenter(last), 0.0);
    // A column with no spread has standard deviation 0, so it is scaled by its value 2.5 and left
    // uncentered even with an intercept.
    EXPECT_DOUBLE_EQ(f.dm->GetScale(last), 2.5);

    // The transformed row is the affine image of the raw row, and R maps
    // transformed coefficients to raw ones with the same linear predictor.
    const int32_t p = f.dm->GetParamSize();
    std::vector<double> betaT(p);
    // Arbitrary transformed coefficients, -0.7 + 0.3·j.
    for (int32_t j = 0; j < p; ++j) betaT[j] = 0.3 * j - 0.7;
    std::vector<double> beta(p, 0.0);
    for (int32_t i = 0; i < p; ++i)
      for (int32_t j = 0; j < p; ++j) beta[i] += f.dm->GetTransformR().GetElem(i, j) * betaT[j];
    for (int32_t i = 0; i < p; ++i)
      for (int32_t j = 0; j < p; ++j) {
        double rt = 0;
        // R·T must be the identity, so T undoes R.
        for (int32_t k = 0; k < p; ++k) rt += f.dm->GetTransformR().GetElem(i, k) * f.dm->GetTransformT().GetElem(k, j);
        EXPECT_NEAR(rt, i == j ? 1.0 : 0.0, 1e-13);
      }
    for (const auto& r : withConst) {
      const std::vector<double> xt = f.Row(r);
      double etaT = 0;
      for (int32_t j = 0; j < p; ++j) etaT += xt[j] * betaT[j];
      // Raw row: the same model without transformation.
      QVRSettings raw = s;
      raw.SetDataTransform(false);
      // A second design matrix on the same data, without the transform, gives the raw row; it is
      // rebuilt for every record.
      Fixture g(raw, withConst);
      const std::vector<double> x0 = g.Row(r);
      double eta = 0;
      for (int32_t j = 0; j < p; ++j) eta += x0[j] * beta[j];
      // x0·beta must equal xt·betaT, because the transform only reparametrizes the linear
      // predictor.
      EXPECT_NEAR(eta, etaT, 1e-12);
    }
  }
}

TEST(DesignMatrixTransform, NormalIdentityCentersResponseAndOffset) {
  QVRSettings s = BaseSettings(true, true);
  s.SetOffsetValue(0.25);
  s.AddModelEffect(Effect({1}, {}));
  Fixture f(s, CrossedRecords());
  const double mean = f.dm->GetDataStatistics().fDependent.fMean;
  // The response shift equals the dependent's weighted mean from the data statistics.
  EXPECT_DOUBLE_EQ(f.dm->GetResponseShift(), mean);
  QVRDesignMatrixRow row;
  QVRStatus st;
  // Record with frequency weight 2.
  f.dm->GetRow(st, MCCommon::Record{3.0, 1, 1, 2.0, 2}, row, false);
  EXPECT_DOUBLE_EQ(row.fDependent, 3.0 - mean);
  // Response and offset are shifted by the same mean, so their difference is unchanged, and the
  // frequency weight is not transformed.
  EXPECT_DOUBLE_EQ(row.fOffset, 0.25 - mean);
  EXPECT_DOUBLE_EQ(row.fFreqWeight, 2.0);
}

TEST(DesignMatrixDisplay, ShowsLabelledMembersWhenOn) {
  QVRSettings s = BaseSettings(true, true);
  s.AddModelEffect(Effect({1}, {3}));
  Fixture f(s, CrossedRecords());
  std::ostringstream out;
  // Display writes to the context's stream, and each label must appear somewhere in the text.
  f.dm->Display(MCComponentDisplay::DisplayContext(&out));
  const std::string text = out.str();
  for (const char* label : {"QVRDesignMatrix display start", "QVRDesignMatrix display end", "Effect values",
                            "Dependent data statistics computed with 2 weights", "Contents of the dictionary:",
                            "Multiplicities"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
}

} // namespace
