// The moment estimators of the working correlation on a data set small
// enough to sum by hand. Poisson, intercept only, β = 0: every mean is 1, so
// the standardized residual of a case is y − 1. Three positions:
//   subject 0 at positions 0, 1, 2: residuals  1, −1, 2
//   subject 1 at positions 0, 2:               3,  0   (a gap at 1)
//   subject 2 at position 1:                   1
// N = 6, SSR = 16, p = 1.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/settings/QVRSettings.h"
#include "gee/correlation/GEEWorkCorrelation.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCMemoryRecordIter.h"
#include "tests/gee/gee_test_util.h"

namespace {

using QVR::ErrorCode;
using QVR::QVRStatus;
using gee_test::Records;
using T = QVR::WorkCorrType;

QVR::QVRSettings Settings(T type, bool adjust) {
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetIntercept(true);
  s.SetDistribution(QVR::DistributionType::Poisson);
  s.SetLink(QVR::LinkType::Log);
  s.SetModelType(QVR::ModelType::GEE);
  s.AddSubject(1, 3);
  s.AddWithinSubject(2, 3);
  s.SetSorted(true);
  s.SetWorkCorrType(type);
  s.SetAdjustWorkCorr(adjust);
  return s;
}

const std::vector<std::vector<double>> kRows{{2, 0, 0}, {0, 0, 1}, {3, 0, 2}, {4, 1, 0}, {1, 1, 2}, {2, 2, 1}};

// R of the structure at β = 0 with p = 1.
MCSymMatrix Estimate(const QVR::QVRSettings& s, const std::vector<std::vector<double>>& rows, QVRStatus& status) {
  GEEDesignMatrix design(s);
  MCCommon::MemoryRecordIter records(Records(rows));
  design.ReadSubjectRecords(status, &records);
  EXPECT_FALSE(status.IsError());
  std::unique_ptr<GEEWorkCorrelation> corr = CreateWorkCorrelation(s, design);
  MCSymMatrix r;
  const std::vector<double> beta{0.0};
  corr->ComputeWorkCorr(status, beta, 1.0, r);
  return r;
}

TEST(GEEWorkCorrelation, MomentEstimatesOfEachStructure) {
  struct Case {
    const char* what;
    T type;
    bool adjust;
    double mDependent;
    std::vector<std::vector<double>> lower;  // R(1,0); R(2,0), R(2,1)
  };
  const double ex = -1.0 / 3.0 / 3.2;  // S = −1, K* = 4 − 1, φ = 16/5
  const std::vector<Case> cases{
      {"exchangeable, adjusted", T::Exchangeable, true, 0, {{ex}, {ex, ex}}},
      {"exchangeable, unadjusted", T::Exchangeable, false, 0, {{-0.09375}, {-0.09375, -0.09375}}},
      // Adjacent pairs only: subject 1's gap breaks its pair; S = −3, K = 2.
      {"AR(1)", T::AR1, true, 0, {{-0.9375}, {0.87890625, -0.9375}}},
      // m = floor(2.7) = 2: lag 1 S = −3, K = 2; lag 2 S = 2, K = 2.
      {"2-dependent", T::MDependent, true, 2.7, {{-0.9375}, {0.625, -0.9375}}},
      // One pair count (1, 0) is not above p: no adjustment, φ = 16/6.
      {"unstructured", T::Unstructured, true, 0, {{-0.375}, {0.375, -0.75}}},
      {"independent", T::Independent, true, 0, {{0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    QVR::QVRSettings s = Settings(c.type, c.adjust);
    s.SetMDependent(c.mDependent);
    QVRStatus status;
    const MCSymMatrix r = Estimate(s, kRows, status);
    ASSERT_TRUE(status.IsOK()) << c.what;
    ASSERT_EQ(r.GetNRows(), 3) << c.what;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r.GetElem(j, j), 1.0) << c.what;
    for (int j = 1; j < 3; ++j) {
      for (int k = 0; k < j; ++k) {
        EXPECT_NEAR(r.GetElem(j, k), c.lower[static_cast<size_t>(j - 1)][static_cast<size_t>(k)], 1e-15)
            << c.what << " (" << j << ", " << k << ")";
      }
    }
  }
}

TEST(GEEWorkCorrelation, MDependentOrderStopsAtTheLastLag) {
  // With two positions, m = 5 is m = 1.
  QVR::QVRSettings s = Settings(T::MDependent, false);
  s.SetMDependent(5.0);
  QVRStatus status;
  const MCSymMatrix r = Estimate(s, {{2, 0, 0}, {0, 0, 1}, {4, 1, 0}, {1, 1, 1}}, status);
  ASSERT_EQ(r.GetNRows(), 2);
  // Residuals (1, −1) and (3, 0): S = −1, K = 2, φ = SSR/N = 11/4.
  EXPECT_NEAR(r.GetElem(1, 0), -1.0 / 2.0 / (11.0 / 4.0), 1e-15);
}

TEST(GEEWorkCorrelation, EstimatesOutsideTheUnitIntervalAreClamped) {
  // Residuals (1, 1) and (−1, −1): S = 2, K = 2, φ = 1: α = 1 → 1 − 1e-4.
  QVRStatus status;
  const MCSymMatrix r = Estimate(Settings(T::Exchangeable, false), {{2, 0, 0}, {2, 0, 1}, {0, 1, 0}, {0, 1, 1}}, status);
  EXPECT_EQ(r.GetElem(1, 0), 1.0 - 1e-4);
}

TEST(GEEWorkCorrelation, SingleCaseSubjectsHaveNoPairs) {
  // t = 1: no pair, the correlation is 0 and R = (1).
  QVR::QVRSettings s = Settings(T::Exchangeable, true);
  QVRStatus status;
  const MCSymMatrix r = Estimate(s, {{2, 0, 0}, {0, 1, 0}, {5, 2, 0}}, status);
  EXPECT_TRUE(status.IsOK());
  ASSERT_EQ(r.GetNRows(), 1);
  EXPECT_EQ(r.GetElem(0, 0), 1.0);
  // The structure's correlation could not be estimated.
  GEEDesignMatrix design(s);
  MCCommon::MemoryRecordIter records(Records({{2, 0, 0}, {0, 1, 0}, {5, 2, 0}}));
  design.ReadSubjectRecords(status, &records);
  std::unique_ptr<GEEWorkCorrelation> corr = CreateWorkCorrelation(s, design);
  MCSymMatrix again;
  corr->ComputeWorkCorr(status, std::vector<double>{0.0}, 1.0, again);
  EXPECT_TRUE(corr->IsNoneEstimated());
}

// Which correlations had no pair of measurements to estimate them, for each
// structure: rows (y, subject, position) at β = 0, p = 1.
TEST(GEEWorkCorrelation, CorrelationsWithoutPairsAreMarkedNotEstimated) {
  // Every subject has one case, at positions 0, 1 and 2.
  const std::vector<std::vector<double>> oneEach{{2, 0, 0}, {0, 1, 1}, {3, 2, 2}};
  // Subject 0 at positions 0 and 1, subject 1 at 1 and 2: positions 0 and 2
  // are never measured on one subject.
  const std::vector<std::vector<double>> chain{{2, 0, 0}, {0, 0, 1}, {3, 1, 1}, {1, 1, 2}};
  struct Case {
    const char* what;
    T type;
    double mDependent;
    const std::vector<std::vector<double>>* rows;
    std::vector<std::vector<int>> unestimated;  // (1,0); (2,0), (2,1): 1 = not estimated
    bool none;
  };
  const std::vector<Case> cases{
      {"one case each, exchangeable", T::Exchangeable, 0, &oneEach, {{1}, {1, 1}}, true},
      {"one case each, AR(1)", T::AR1, 0, &oneEach, {{1}, {1, 1}}, true},
      {"one case each, 2-dependent", T::MDependent, 2, &oneEach, {{1}, {1, 1}}, true},
      {"one case each, unstructured", T::Unstructured, 0, &oneEach, {{1}, {1, 1}}, true},
      // Nothing is estimated by these structures, so nothing is missing.
      {"one case each, independent", T::Independent, 0, &oneEach, {{0}, {0, 0}}, false},
      {"chain, exchangeable", T::Exchangeable, 0, &chain, {{0}, {0, 0}}, false},
      {"chain, AR(1)", T::AR1, 0, &chain, {{0}, {0, 0}}, false},
      {"chain, 2-dependent", T::MDependent, 2, &chain, {{0}, {1, 0}}, false},
      // Lag 2 lies beyond a 1-dependent structure: 0 by the structure, not unestimated.
      {"chain, 1-dependent", T::MDependent, 1, &chain, {{0}, {0, 0}}, false},
      {"chain, unstructured", T::Unstructured, 0, &chain, {{0}, {1, 0}}, false},
      // A 1-dependent structure uses lag 1 only, which no subject has.
      {"one case each, 1-dependent", T::MDependent, 1, &oneEach, {{1}, {0, 1}}, true},
  };
  for (const Case& c : cases) {
    QVR::QVRSettings s = Settings(c.type, true);
    s.SetMDependent(c.mDependent);
    GEEDesignMatrix design(s);
    MCCommon::MemoryRecordIter records(Records(*c.rows));
    QVRStatus status;
    design.ReadSubjectRecords(status, &records);
    ASSERT_FALSE(status.IsError()) << c.what;
    std::unique_ptr<GEEWorkCorrelation> corr = CreateWorkCorrelation(s, design);
    MCSymMatrix r;
    corr->ComputeWorkCorr(status, std::vector<double>{0.0}, 1.0, r);
    ASSERT_TRUE(status.IsOK()) << c.what;
    ASSERT_EQ(r.GetNRows(), 3) << c.what;
    const MCSymMatrix& marks = corr->GetUnestimated();
    ASSERT_EQ(marks.GetNRows(), 3) << c.what;
    for (int j = 1; j < 3; ++j) {
      for (int k = 0; k < j; ++k) {
        const int expected = c.unestimated[static_cast<size_t>(j - 1)][static_cast<size_t>(k)];
        EXPECT_EQ(marks.GetElem(j, k), expected) << c.what << " (" << j << ", " << k << ")";
        // A correlation without pairs is 0 in R.
        if (expected == 1) {
          EXPECT_EQ(r.GetElem(j, k), 0.0) << c.what << " (" << j << ", " << k << ")";
        }
      }
    }
    EXPECT_EQ(corr->IsNoneEstimated(), c.none) << c.what;
  }
}

TEST(GEEWorkCorrelation, FixedValuesAreCheckedAndFillTheLowerTriangleByRows) {
  struct Case {
    std::vector<double> values;
    ErrorCode code;
  };
  const std::vector<Case> cases{{{0.5, 0.25, 0.75}, ErrorCode::NoError},
                                {{0.5, 0.25}, ErrorCode::CorrFixedNumberMismatch},
                                {{0.5, -0.1, 0.75}, ErrorCode::CorrFixedNumberOutRange},
                                {{0.5, 0.25, 1.5}, ErrorCode::CorrFixedNumberOutRange}};
  for (const Case& c : cases) {
    QVR::QVRSettings s = Settings(T::Fixed, true);
    s.SetWorkCorrMatrix(c.values);
    QVRStatus status;
    const MCSymMatrix r = Estimate(s, kRows, status);
    if (c.code != ErrorCode::NoError) {
      EXPECT_TRUE(status.IsError() && status.HasCode(c.code)) << c.values.size();
      continue;
    }
    ASSERT_TRUE(status.IsOK());
    EXPECT_EQ(r.GetElem(1, 0), 0.5);
    EXPECT_EQ(r.GetElem(2, 0), 0.25);
    EXPECT_EQ(r.GetElem(2, 1), 0.75);
  }
}

TEST(GEEWorkCorrelation, HugeResidualsAreRescaledWithoutChangingTheEstimate) {
  // Normal identity without data transformation, β = 0: the residuals are
  // the responses, here those of kRows less 1, times 1e-170. Their products
  // (1e-340) would underflow to 0 without the rescaling; with it the
  // estimate is the one of the residuals of order 1.
  QVR::QVRSettings s = Settings(T::Exchangeable, true);
  s.SetDistribution(QVR::DistributionType::Normal);
  s.SetLink(QVR::LinkType::Identity);
  s.SetCIType(QVR::CIType::Profile);
  std::vector<std::vector<double>> rows = kRows;
  for (auto& r : rows) r[0] = (r[0] - 1.0) * 1e-170;
  QVRStatus status;
  const MCSymMatrix r = Estimate(s, rows, status);
  ASSERT_TRUE(status.IsOK());
  EXPECT_NEAR(r.GetElem(1, 0), -1.0 / 3.0 / 3.2, 1e-12);
}

} // namespace
