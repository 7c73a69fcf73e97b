// The initial values of a model with an intercept keep every record in the
// range of the link and the distribution: the least-squares step is moved
// towards the intercept-only start when it takes records out of range, and
// is kept as it is otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/passes/QVRPreStatFactory.h"
#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;

const nlohmann::json& SweepCase(const nlohmann::json& sweep, const std::string& name) {
  for (const nlohmann::json& c : sweep["cases"])
    if (c["name"] == name) return c;
  static const nlohmann::json none;
  return none;
}

struct StartCase {
  std::string fSweepCase;
  bool fLeastSquaresOutOfRange;  // whether the least-squares step leaves records out of range
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.fSweepCase; }

class OptimizerStartRange : public ::testing::TestWithParam<StartCase> {};

TEST_P(OptimizerStartRange, InitialValuesKeepEveryRecordInRange) {
  const nlohmann::json sweep = ReadFixture("sweep");
  const nlohmann::json& ref = SweepCase(sweep, GetParam().fSweepCase);
  ASSERT_TRUE(ref.is_object());
  const CsvData csv = ReadCsv(ReferencePath(ref["data"]));
  QVR::QVRSettings settings = FixtureSettings(ref["model"], csv);
  settings.SetMaxIter(0);
  FittedModel fit(settings, csv.fvRecords);
  ASSERT_FALSE(fit.fReadStatus.IsError());
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_EQ(fit.Opt().GetNBadRecords(), 0);

  // The least-squares step itself, and the bad records it leaves.
  QVRPreStatFactory& pre = fit.Opt().GetLLGradHessian().GetPreStatFactory();
  QVR::QVRStatus status;
  pre.InitialBeta(status, 1.0);
  ASSERT_FALSE(status.IsError());
  QVRLLGradHessian& passes = fit.Opt().GetLLGradHessian();
  passes.Compute(status, pre.GetBeta(), 1.0, true);
  EXPECT_EQ(passes.GetNBadRecords() > 0, GetParam().fLeastSquaresOutOfRange);
  if (!GetParam().fLeastSquaresOutOfRange) {
    const std::vector<double>& start = fit.Opt().GetEstimates();
    for (size_t j = 0; j < start.size(); ++j) EXPECT_EQ(start[j], pre.GetBeta()[j]) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, OptimizerStartRange,
                         ::testing::Values(StartCase{"binomial_power_fixed", true},
                                           StartCase{"binomial_logit_fixed", false}),
                         [](const auto& info) { return info.param.fSweepCase; });

} // namespace
