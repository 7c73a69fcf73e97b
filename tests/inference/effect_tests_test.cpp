// The L matrices of the effect tests: containment, the Type III hypotheses of
// a balanced two-way model with interaction (known in closed form), their
// independence of the data transformation, and the row indices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "engine/design/QVRModelEffect.h"
#include "inference/QVREffectContainment.h"
#include "inference/QVRInference.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRModelEffect;
using QVR::QVRStatus;

QVRModelEffect Effect(std::vector<int32_t> factors, std::vector<int32_t> covariates = {}, int32_t nested = -1) {
  QVRModelEffect e;
  for (const int32_t f : factors) e.AddFactor(f, f == nested ? 1 : 0);
  for (const int32_t c : covariates) e.AddCovariate(c);
  return e;
}

TEST(EffectContainment, Table) {
  struct Case {
    QVRModelEffect b;
    QVRModelEffect a;
    bool contains;
  };
  const Case cases[] = {
      {Effect({1, 2}), Effect({1}), true},          // A*B contains A
      {Effect({1, 2}), Effect({2}), true},          // and B
      {Effect({1}), Effect({1, 2}), false},         // not the other way
      {Effect({1}), Effect({1}), false},            // nor itself
      {Effect({1}), Effect({2}), false},            // unrelated
      {Effect({}, {5, 5}), Effect({}, {5}), true},  // x*x contains x
      {Effect({1}, {5}), Effect({}, {5}), true},    // A*x contains x
      {Effect({1}, {5}), Effect({1}), true},        // and A
      {Effect({2, 1}, {}, 1), Effect({1}), true},   // B(A) contains A
      {Effect({1, 2}), Effect({1}, {5}), false},    // A*B does not contain A*x
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(EffectContains(cases[i].b, cases[i].a), cases[i].contains) << i;
}

struct Fitted {
  CsvData fCsv;
  BuiltModel fModel;
  const QVROutputStats* fpOut = nullptr;
  Fitted(const std::string& name, bool transform)
      : fCsv(ReadCsv(ReferencePath(ReadFixture(name)["data"]))), fModel(Settings(name, fCsv, transform), fCsv.fvRecords) {
    QVRStatus status;
    fModel.fpAlgorithm->GetOutputStats(status, &fpOut);
  }
  static QVR::QVRSettings Settings(const std::string& name, const CsvData& csv, bool transform) {
    QVR::QVRSettings s = FixtureSettings(ReadFixture(name)["model"], csv);
    s.SetDataTransform(transform);
    return s;
  }
};

// True when every row of `actual` lies in the row space of `expected` and
// both have the same rank.
::testing::AssertionResult SameRowSpace(const MCRectMatrix& actual, const Eigen::MatrixXd& expected) {
  const Eigen::MatrixXd a = actual.ToDense();
  if (a.rows() != expected.rows()) return ::testing::AssertionFailure() << a.rows() << " rows";
  Eigen::MatrixXd both(a.rows() + expected.rows(), a.cols());
  both << a, expected;
  const Eigen::FullPivLU<Eigen::MatrixXd> lu(both);
  Eigen::FullPivLU<Eigen::MatrixXd> alone(expected);
  if (lu.rank() != alone.rank()) return ::testing::AssertionFailure() << "rank " << lu.rank() << " vs " << alone.rank();
  return ::testing::AssertionSuccess();
}

TEST(EffectTests, TypeIIIOfBalancedInteractionModel) {
  // Parameters: intercept, wool A B, tension L M H, A·L A·M A·H B·L B·M B·H.
  Fitted fit("poisson_log_warpbreaks", true);
  ASSERT_NE(fit.fpOut, nullptr);
  const QVRModelTestStats* typeIII = fit.fpOut->fpTypeIIIModelTestStats;
  ASSERT_NE(typeIII, nullptr);
  const double t = 1.0 / 3.0;
  Eigen::MatrixXd wool(1, 12);
  wool << 0, 1, -1, 0, 0, 0, t, t, t, -t, -t, -t;
  Eigen::MatrixXd tension(2, 12);
  tension << 0, 0, 0, 1, 0, -1, 0.5, 0, -0.5, 0.5, 0, -0.5,  //
      0, 0, 0, 0, 1, -1, 0, 0.5, -0.5, 0, 0.5, -0.5;
  Eigen::MatrixXd interaction(2, 12);
  interaction << 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1,  //
      0, 0, 0, 0, 0, 0, 0, 1, -1, 0, -1, 1;
  EXPECT_TRUE(SameRowSpace(typeIII->GetLMatrix(0), wool));
  EXPECT_TRUE(SameRowSpace(typeIII->GetLMatrix(1), tension));
  EXPECT_TRUE(SameRowSpace(typeIII->GetLMatrix(2), interaction));
  // Each row comes from one of the effect's own (non-redundant) columns, and
  // the coefficient of that column is 1.
  const std::vector<std::vector<int32_t>> indices = {{2}, {4, 5}, {7, 8}};
  for (int32_t e = 0; e < 3; ++e) {
    EXPECT_EQ(typeIII->GetRowIndices(e), indices[e]) << e;
    for (size_t r = 0; r < indices[e].size(); ++r)
      EXPECT_NEAR(typeIII->GetLMatrix(e).GetElem(static_cast<int>(r), indices[e][r] - 1), 1.0, 1e-12);
  }
}

TEST(EffectTests, HypothesesDoNotDependOnTheDataTransformation) {
  // Covariates are centered and scaled when transforming: the L matrices,
  // tested on the original parameters, must be the same either way (the
  // intercept's too, whose row mixes every column).
  for (const char* name : {"binomial_logit_birthwt", "poisson_log_warpbreaks_aliased", "gamma_log_cats"}) {
    SCOPED_TRACE(name);
    Fitted on(name, true);
    Fitted off(name, false);
    ASSERT_NE(on.fpOut, nullptr);
    ASSERT_NE(off.fpOut, nullptr);
    for (const bool typeI : {true, false}) {
      const QVRModelTestStats* a = typeI ? on.fpOut->fpTypeIModelTestStats : on.fpOut->fpTypeIIIModelTestStats;
      const QVRModelTestStats* b = typeI ? off.fpOut->fpTypeIModelTestStats : off.fpOut->fpTypeIIIModelTestStats;
      // The terms: the intercept, then the effects.
      const std::vector<const QVREffectTestResult*> ta = a->GetTerms();
      const std::vector<const QVREffectTestResult*> tb = b->GetTerms();
      ASSERT_EQ(ta.size(), static_cast<size_t>(a->GetNEffects()) + 1);
      ASSERT_EQ(ta.size(), tb.size());
      for (size_t t = 0; t < ta.size(); ++t) {
        const Eigen::MatrixXd la = ta[t]->fL.ToDense();
        const Eigen::MatrixXd lb = tb[t]->fL.ToDense();
        ASSERT_EQ(la.rows(), lb.rows()) << typeI << " " << t;
        ASSERT_EQ(la.cols(), lb.cols());
        if (la.size() > 0) { EXPECT_LT((la - lb).cwiseAbs().maxCoeff(), 1e-7 * std::max(1.0, lb.cwiseAbs().maxCoeff())); }
        EXPECT_EQ(ta[t]->fvRowIndices, tb[t]->fvRowIndices);
        EXPECT_NEAR(ta[t]->fStats.fDF, tb[t]->fStats.fDF, 0.0);
      }
    }
    const MCRectMatrix& gefOn = on.fModel.Algorithm().GetInference()->GetGEFMatrix();
    const MCRectMatrix& gefOff = off.fModel.Algorithm().GetInference()->GetGEFMatrix();
    ASSERT_EQ(gefOn.GetNRows(), gefOff.GetNRows());
    EXPECT_LT((gefOn.ToDense() - gefOff.ToDense()).cwiseAbs().maxCoeff(), 1e-6);
  }
}

TEST(EffectTests, GeneralEstimableFunctionSpansTheEstimableSpace) {
  // Every estimable function is a combination of the general form's rows:
  // for warpbreaks, each cell mean (a row of the design) must be one.
  Fitted fit("poisson_log_warpbreaks", true);
  const MCRectMatrix& gef = fit.fModel.Algorithm().GetInference()->GetGEFMatrix();
  ASSERT_EQ(gef.GetNRows(), 6);
  Eigen::MatrixXd cells(6, 12);
  cells.setZero();
  for (int w = 0; w < 2; ++w) {
    for (int t = 0; t < 3; ++t) {
      const int r = 3 * w + t;
      cells(r, 0) = 1;
      cells(r, 1 + w) = 1;
      cells(r, 3 + t) = 1;
      cells(r, 6 + r) = 1;
    }
  }
  EXPECT_TRUE(SameRowSpace(gef, cells));
}

} // namespace
