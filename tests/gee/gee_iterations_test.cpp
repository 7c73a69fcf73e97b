// The schedule of the GEE iterations on a reference data set (the seizure
// counts, Poisson with an unstructured working correlation): the tolerances
// that end the loop at once, and the working correlation that is never
// re-estimated.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "gee/estimation/GEEOptimizer.h"
#include "tests/gee/gee_test_util.h"

namespace {

using gee_test::BuiltGEE;

struct Seizure {
  nlohmann::json fFixture = gee_test::ReadFixture("gee_poisson_unstructured_seizure");
  gee_test::CsvData fCsv = gee_test::ReadCsv(gee_test::ReferencePath(fFixture["data"]));
  QVR::QVRSettings Settings() const { return gee_test::GEESettings(fFixture, fCsv); }
};

const GEEOptimizer& Fitted(BuiltGEE& built) {
  EXPECT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetText();
  const GEEOptimizer* optimizer = built.Algorithm().GetGEEOptimizer();
  EXPECT_NE(optimizer, nullptr);
  return *optimizer;
}

TEST(GEEIterations, ZeroTolerancesEndTheLoopAfterItsFirstPass) {
  const Seizure data;
  QVR::QVRSettings settings = data.Settings();
  settings.SetGEEParamConvTol(0.0);
  settings.SetGEEHessConvTol(0.0);
  BuiltGEE built(std::move(settings), data.fCsv.fvRecords);
  const GEEOptimizer& fit = Fitted(built);
  EXPECT_EQ(fit.GetNIterations(), 1);
  // Converged, with or without the warning that g'Σg is not small.
  EXPECT_TRUE(fit.GetStopping() == QVR::QVRStoppingCriterion::Converged ||
              fit.GetStopping() == QVR::QVRStoppingCriterion::HessianConvergenceNotMet)
      << static_cast<int32_t>(fit.GetStopping());
}

TEST(GEEIterations, WithoutUpdatesTheWorkingCorrelationStaysAtItsStart) {
  const Seizure data;
  // The start: no iteration at all, R from the independence estimates.
  QVR::QVRSettings start = data.Settings();
  start.SetGEEMaxIter(0);
  BuiltGEE atStart(std::move(start), data.fCsv.fvRecords);
  // Iterated with R never re-estimated, and with R re-estimated each time.
  QVR::QVRSettings frozen = data.Settings();
  frozen.SetCorrUpdateIter(0);
  BuiltGEE never(std::move(frozen), data.fCsv.fvRecords);
  BuiltGEE always(data.Settings(), data.fCsv.fvRecords);

  const MCSymMatrix& r0 = Fitted(atStart).GetWorkCorrelation();
  const MCSymMatrix& rNever = Fitted(never).GetWorkCorrelation();
  const MCSymMatrix& rAlways = Fitted(always).GetWorkCorrelation();
  ASSERT_EQ(r0.GetNRows(), rNever.GetNRows());
  ASSERT_EQ(r0.GetNRows(), rAlways.GetNRows());
  double changed = 0.0;
  for (int j = 0; j < r0.GetNRows(); ++j) {
    for (int k = 0; k < j; ++k) {
      EXPECT_EQ(rNever.GetElem(j, k), r0.GetElem(j, k)) << j << ", " << k;
      changed = std::max(changed, std::abs(rAlways.GetElem(j, k) - r0.GetElem(j, k)));
    }
  }
  EXPECT_GT(changed, 1e-4);
  EXPECT_GT(Fitted(never).GetNIterations(), 1);
  EXPECT_EQ(Fitted(atStart).GetNIterations(), 0);
}

} // namespace
