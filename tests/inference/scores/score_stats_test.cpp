// The scorer on small designs with estimates and covariances given by hand:
// the edge cases of the casewise statistics (a logit prediction of exactly
// one half, a leverage of 1, a response the distribution cannot take, the
// trials of an events/trials case, a factor level without cases), the score
// types a model may ask for, and one case worked through by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"
#include "inference/scores/QVRScoreStats.h"
#include "inference/scores/QVRScoreType.h"

namespace {

using QVR::ErrorCode;
using QVR::QVRStatus;

// Settings, their records and the design matrix that has read them.
struct Design {
  // The settings and records are stored first: members initialise in declaration order, so both
  // exist before the constructor body builds the design from them.
  QVR::QVRSettings fSettings;
  MCCommon::MemoryRecordIter fIterator;
  std::unique_ptr<QVRDesignMatrix> fpDesign;

  // The design is made in the body, after both members hold their values, and ReadRecords reads
  // every record through the stored iterator. A read error is recorded by EXPECT_FALSE but does
  // not stop construction, so a test may still go on with that design.
  Design(QVR::QVRSettings settings, std::vector<MCCommon::Record> records)
      : fSettings(std::move(settings)), fIterator(std::move(records)) {
    fpDesign = std::make_unique<QVRDesignMatrix>(fSettings);
    QVRStatus status;
    fpDesign->ReadRecords(status, &fIterator);
    EXPECT_FALSE(status.IsError()) << status.GetCode();
  }
};

// Only the lower triangle is read (j ≤ i), so row i needs just i+1 entries. For example, {{0.05},
// {0.01, 0.02}} gives a 2×2 matrix whose off-diagonal is 0.01.
MCSymMatrix Matrix(const std::vector<std::vector<double>>& rows) {
  MCSymMatrix m(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j <= i; ++j) m.SetElem(static_cast<int>(i), static_cast<int>(j), rows[i][j]);
  return m;
}

// A scorer of the design with the given model, its score type accepted.
std::unique_ptr<QVRScoreStats> Scorer(const Design& d, const std::vector<double>& beta, const MCSymMatrix& cov,
                                      double phi, int32_t type) {
  // The number of non-redundant parameters is set to the length of beta, so every given estimate
  // counts. If the score type is refused, the test fails but the scorer is still returned.
  auto scorer = std::make_unique<QVRScoreStats>(d.fSettings, *d.fpDesign);
  scorer->SetParameters(beta);
  scorer->SetCovariance(cov);
  scorer->SetScale(phi);
  scorer->SetNNonRedundant(static_cast<int32_t>(beta.size()));
  QVRStatus status;
  EXPECT_TRUE(scorer->SetScoreType(status, type).IsOK());
  return scorer;
}

// y, x: a single dependent and one covariate.
QVR::QVRSettings Simple(QVR::DistributionType distribution, QVR::LinkType link) {
  // Column 0 is the response and column 1 the covariate, which is also the one model effect.
  // Records are therefore {y, x}.
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  s.AddCovariate(1);
  QVR::QVRModelEffect x;
  x.AddCovariate(1);
  s.AddModelEffect(x);
  s.SetDistribution(distribution);
  s.SetLink(link);
  return s;
}

TEST(ScoreStats, LogitHalfPredictsTheCategoryThatIsNotTheReference) {
  for (const int32_t reference : {0, 1}) {
    QVR::QVRSettings s = Simple(QVR::DistributionType::Binomial, QVR::LinkType::Logit);
    s.SetDepRefCat(reference);
    // With both estimates 0, η = 0 and μ = 0.5 whatever x is. The predicted category then depends
    // only on which category is the reference.
    const Design d(s, {{0, 0.5}, {1, 1.5}, {1, -0.5}, {0, 2.0}});
    auto scorer = Scorer(d, {0.0, 0.0}, Matrix({{1.0}, {0.0, 1.0}}), 1.0, QVRScoreType::kAll);
    QVRScoreOutput out;
    QVRStatus status;
    ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{1, 0.7}, out).IsOK());
    EXPECT_EQ(out.fXBPred, 0.0);
    EXPECT_EQ(out.fMeanPred, 0.5);
    EXPECT_EQ(out.fPredictedCategory, reference == 0 ? 1.0 : 0.0);
    // The response 1 is the event when the reference is 0, the non-event otherwise.
    EXPECT_EQ(out.fResidual, reference == 0 ? 0.5 : -0.5);
  }
}

// A leverage of 1 leaves 1 − h = 0. That is the divisor the standardized residuals, the likelihood
// residual and Cook's distance need, so they stay missing.
TEST(ScoreStats, LeverageOneLeavesTheStandardizedStatisticsMissing) {
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Normal);
  s.SetLink(QVR::LinkType::Identity);
  // The records carry only the response, since the model has just the intercept.
  const Design d(s, {{1.0}, {2.0}, {4.0}});
  // Intercept only, φ = 1, Var(β) = 2: w x′Σx = 2, clipped to 1.
  auto scorer = Scorer(d, {2.0}, Matrix({{2.0}}), 1.0, QVRScoreType::kAll);
  QVRScoreOutput out;
  QVRStatus status;
  ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{3.0}, out).IsOK());
  EXPECT_EQ(out.fLeverage, 1.0);
  // The residual is y − μ = 3 − 2 = 1. For the normal, the deviance residual has the same value.
  EXPECT_EQ(out.fResidual, 1.0);
  EXPECT_EQ(out.fDevianceResidual, 1.0);
  EXPECT_TRUE(MCMV::IsMissing(out.fStdPearsonResidual));
  EXPECT_TRUE(MCMV::IsMissing(out.fStdDevianceResidual));
  EXPECT_TRUE(MCMV::IsMissing(out.fLikelihoodResidual));
  EXPECT_TRUE(MCMV::IsMissing(out.fCookDistance));
}

TEST(ScoreStats, ScoreTypesAModelMayAskFor) {
  struct Case {
    bool fbGEE;
    bool fbCovariance;
    int32_t fNonRedundant;
    int32_t fType;
    bool fbAccepted;
  };
  using namespace QVRScoreType;
  // Under GEE, leverage and Cook's distance are refused. Without a covariance, every type that
  // needs a standard error is refused. With no non-redundant parameter, Cook's distance is
  // refused. Types 0 and 0x2000 are refused as well.
  const std::vector<Case> cases{
      {false, true, 2, kAll, true},
      {true, true, 2, kXBPred | kMeanPred | kMeanInterval | kResidual | kPearson, true},
      {true, true, 2, kLeverage, false},
      {true, true, 2, kCook, false},
      {false, false, 2, kXBPred | kMeanPred | kResidual | kPearson | kDeviance, true},
      {false, false, 2, kXBStdError, false},
      {false, false, 2, kMeanInterval, false},
      {false, false, 2, kLeverage, false},
      {false, false, 2, kLikelihood, false},
      {false, true, 0, kCook, false},
      {false, true, 2, 0, false},
      {false, true, 2, 0x2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "GEE " << c.fbGEE << " type " << c.fType);
    QVR::QVRSettings s = Simple(QVR::DistributionType::Poisson, QVR::LinkType::Log);
    if (c.fbGEE) s.SetModelType(QVR::ModelType::GEE);
    const Design d(s, {{1, 0.5}, {2, 1.5}, {0, -0.5}});
    QVRScoreStats scorer(d.fSettings, *d.fpDesign);
    scorer.SetParameters({0.1, 0.2});
    if (c.fbCovariance) scorer.SetCovariance(Matrix({{0.1}, {0.01, 0.2}}));
    scorer.SetNNonRedundant(c.fNonRedundant);
    QVRStatus status;
    // The returned status is not checked here; the result is read from status itself.
    scorer.SetScoreType(status, c.fType);
    EXPECT_EQ(status.IsOK(), c.fbAccepted);
    if (!c.fbAccepted) {
      EXPECT_TRUE(status.HasCode(ErrorCode::NoScoreSettings));
    }
  }
}

TEST(ScoreStats, AResponseTheDistributionCannotTakeKeepsThePredictions) {
  // The design is fitted to integer counts. The scored response 2.5 is a value the Poisson cannot
  // take.
  const Design d(Simple(QVR::DistributionType::Poisson, QVR::LinkType::Log), {{1, 0.5}, {2, 1.5}, {0, -0.5}});
  auto scorer = Scorer(d, {0.1, 0.2}, Matrix({{0.1}, {0.01, 0.2}}), 1.0, QVRScoreType::kAll);
  QVRScoreOutput out;
  QVRStatus status;
  // η = 0.1 + 0.2·1 = 0.3. The prediction, its interval and the leverage are still formed, while
  // every residual and influence statistic is missing.
  ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{2.5, 1.0}, out).IsOK());
  EXPECT_DOUBLE_EQ(out.fXBPred, 0.3);
  EXPECT_DOUBLE_EQ(out.fMeanPred, std::exp(0.3));
  EXPECT_LT(out.fMeanLower, out.fMeanPred);
  EXPECT_GT(out.fMeanUpper, out.fMeanPred);
  EXPECT_FALSE(MCMV::IsMissing(out.fLeverage));
  for (const double residual : {out.fResidual, out.fPearsonResidual, out.fDevianceResidual, out.fStdPearsonResidual,
                                out.fStdDevianceResidual, out.fLikelihoodResidual, out.fCookDistance}) {
    EXPECT_TRUE(MCMV::IsMissing(residual));
  }
}

TEST(ScoreStats, EventsTrialsScaleByTheTrials) {
  QVR::QVRSettings s;
  // Column 0 holds the events and column 1 the trials.
  s.SetEventsTrials(0, 1);
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Binomial);
  s.SetLink(QVR::LinkType::Logit);
  const Design d(s, {{3, 10}, {1, 4}, {5, 12}});
  // Intercept logit(0.2): π = 0.2 for every case.
  auto scorer = Scorer(d, {std::log(0.25)}, Matrix({{0.04}}), 1.0, QVRScoreType::kAll);
  QVRScoreOutput out;
  QVRStatus status;
  ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{3, 10}, out).IsOK());
  EXPECT_DOUBLE_EQ(out.fMeanPred, 2.0);
  EXPECT_DOUBLE_EQ(out.fResidual, 1.0);
  // Pearson (e − nπ)/√(nπ(1 − π)); the leverage n π(1 − π) Var(η).
  EXPECT_DOUBLE_EQ(out.fPearsonResidual, 1.0 / std::sqrt(1.6));
  EXPECT_DOUBLE_EQ(out.fLeverage, 10 * 0.2 * 0.8 * 0.04);
  // The interval on η is ±z·√0.04 = ±0.2z. Since e^(−η) = 4, each end is π = 1/(1 + 4e^(∓0.2z)),
  // and the mean bounds are 10 times these.
  const double ends[] = {1.0 / (1.0 + 4.0 * std::exp(0.2 * 1.959963984540054)),
                         1.0 / (1.0 + 4.0 * std::exp(-0.2 * 1.959963984540054))};
  EXPECT_NEAR(out.fMeanLower, 10 * ends[0], 1e-12);
  EXPECT_NEAR(out.fMeanUpper, 10 * ends[1], 1e-12);
}

TEST(ScoreStats, OneCaseWorkedThroughByHand) {
  // Gamma, log link, φ = 0.5, scale weight 2 (column 2): y = 3, x = 1,
  // η = 0.1 + 0.2 = 0.3, μ = e^0.3, V = μ², g′ = 1/μ so w = ω/φ = 4.
  QVR::QVRSettings s = Simple(QVR::DistributionType::Gamma, QVR::LinkType::Log);
  s.SetOmegaWeight(2);
  const Design d(s, {{1, 0.5, 1}, {2, 1.5, 2}, {3, -0.5, 1}});
  const MCSymMatrix cov = Matrix({{0.05}, {0.01, 0.02}});
  auto scorer = Scorer(d, {0.1, 0.2}, cov, 0.5, QVRScoreType::kAll);
  QVRScoreOutput out;
  QVRStatus status;
  ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{3, 1, 2}, out).IsOK());
  const double mu = std::exp(0.3);
  // x = (1, 1), so x′Σx = 0.05 + 2·0.01 + 0.02 = 0.09, and h = 4·0.09 = 0.36.
  const double xcx = 0.05 + 2 * 0.01 + 0.02;
  const double h = 4.0 * xcx;
  const double r = 3 - mu;
  // The Pearson residual is (y − μ)√ω/√V with V = μ², without φ. The deviance residual is
  // √(ω·2(y/μ − log(y/μ) − 1)).
  const double pearson = r * std::sqrt(2.0) / mu;
  const double deviance = std::sqrt(2 * 2 * (3 / mu - std::log(3 / mu) - 1));
  // Standardizing divides by √(φ(1 − h)) = √(0.5·0.64).
  const double s1 = 1 / std::sqrt((1 - h) * 0.5);
  EXPECT_DOUBLE_EQ(out.fXBStdError, std::sqrt(xcx));
  EXPECT_DOUBLE_EQ(out.fLeverage, h);
  EXPECT_DOUBLE_EQ(out.fPearsonResidual, pearson);
  EXPECT_DOUBLE_EQ(out.fDevianceResidual, deviance);
  EXPECT_DOUBLE_EQ(out.fStdPearsonResidual, pearson * s1);
  EXPECT_DOUBLE_EQ(out.fStdDevianceResidual, deviance * s1);
  EXPECT_NEAR(out.fLikelihoodResidual,
              std::sqrt(h * pearson * pearson * s1 * s1 + (1 - h) * deviance * deviance * s1 * s1), 1e-14);
  // Cook's distance is the squared standardized Pearson residual times h/(1 − h), divided by the 2
  // parameters.
  EXPECT_NEAR(out.fCookDistance, pearson * pearson * s1 * s1 * h / (1 - h) / 2, 1e-14);
}

TEST(ScoreStats, CasesThatCannotBeScored) {
  // y, factor f (3 categories; category 2 has no case), covariate x.
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  s.AddFactor(1, 3);
  s.AddCovariate(2);
  QVR::QVRModelEffect f;
  f.AddFactor(1);
  s.AddModelEffect(f);
  QVR::QVRModelEffect x;
  x.AddCovariate(2);
  s.AddModelEffect(x);
  s.SetDistribution(QVR::DistributionType::Normal);
  s.SetLink(QVR::LinkType::Identity);
  const Design d(s, {{1, 0, 0.5}, {2, 1, 1.5}, {3, 0, -0.5}, {2, 1, 0.2}});
  // The zero row and column of the covariance sit under the zero estimate.
  auto scorer = Scorer(d, {1.0, 0.5, 0.0, 0.3}, Matrix({{1}, {0, 1}, {0, 0, 0}, {0, 0, 0, 1}}), 1.0,
                       QVRScoreType::kAll);
  QVRScoreOutput out;
  QVRStatus status;
  // A case in a factor category that had no case in the design is refused with
  // CaseWithUnusedCategory, and its prediction stays missing.
  EXPECT_TRUE(scorer->ScoreAll(status, MCCommon::Record{1, 2, 0.5}, out).HasCode(ErrorCode::CaseWithUnusedCategory));
  EXPECT_TRUE(MCMV::IsMissing(out.fXBPred));
  // A missing covariate gives a warning rather than an error, and no prediction.
  EXPECT_TRUE(scorer->ScoreAll(status, MCCommon::Record{1, 0, MCMV::gMissingValue}, out).IsWarning());
  EXPECT_TRUE(MCMV::IsMissing(out.fXBPred));
  // A missing response still gets its predictions.
  ASSERT_TRUE(scorer->ScoreAll(status, MCCommon::Record{MCMV::gMissingValue, 1, 2.0}, out).IsOK());
  // The covariate adds 2.0·0.3 = 0.6 to the intercept's 1.0, and the factor level adds 0.0.
  EXPECT_DOUBLE_EQ(out.fXBPred, 1.0 + 0.0 + 0.6);
  EXPECT_TRUE(MCMV::IsMissing(out.fResidual));
}

} // namespace
