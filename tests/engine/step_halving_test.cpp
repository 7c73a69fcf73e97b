// The line search the Newton iterations share: the schedule of steps, the
// limit on halvings, a trial that ends the search, and the comparison of
// log-likelihoods with its allowance for rounding.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/optimizer/QVRStepHalving.h"

namespace {

using QVR::HalveSteps;
using QVR::QVRLineSearchEnd;
using QVR::QVRTrialOutcome;

TEST(StepHalving, FullStepFirstThenHalvesUntilAccepted) {
  std::vector<double> steps;
  std::vector<int32_t> seen;
  int32_t halvings = 7;  // set to 0 by the search
  const QVRLineSearchEnd end = HalveSteps(5, halvings, [&](double step) {
    steps.push_back(step);
    seen.push_back(halvings);
    return steps.size() == 3 ? QVRTrialOutcome::Accept : QVRTrialOutcome::Worse;
  });
  EXPECT_EQ(end, QVRLineSearchEnd::Accepted);
  EXPECT_EQ(steps, (std::vector<double>{1.0, 0.5, 0.25}));
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(halvings, 2);
}

TEST(StepHalving, ExhaustedAfterTheLastHalving) {
  int32_t halvings = 0;
  int32_t trials = 0;
  EXPECT_EQ(HalveSteps(3, halvings, [&](double) {
              ++trials;
              return QVRTrialOutcome::Worse;
            }),
            QVRLineSearchEnd::Exhausted);
  EXPECT_EQ(trials, 4);  // the full step and three halved ones
  EXPECT_EQ(halvings, 3);
  // No halving allowed: the full step alone.
  trials = 0;
  EXPECT_EQ(HalveSteps(0, halvings, [&](double) {
              ++trials;
              return QVRTrialOutcome::Worse;
            }),
            QVRLineSearchEnd::Exhausted);
  EXPECT_EQ(trials, 1);
}

TEST(StepHalving, ATrialEndsTheSearch) {
  int32_t halvings = 0;
  std::vector<double> steps;
  const QVRLineSearchEnd end = HalveSteps(10, halvings, [&](double step) {
    steps.push_back(step);
    return steps.size() == 2 ? QVRTrialOutcome::End : QVRTrialOutcome::Worse;
  });
  EXPECT_EQ(end, QVRLineSearchEnd::Ended);
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_EQ(halvings, 1);
}

TEST(StepHalving, NoWorseAllowsTheRoundingOfTheSum) {
  // An increase, no change, and a decrease within 1e-12 (|ℓ| + 1) count as no
  // worse; a larger decrease does not.
  EXPECT_TRUE(QVR::IsNoWorse(-1000.0, -999.0));
  EXPECT_TRUE(QVR::IsNoWorse(-1000.0, -1000.0));
  EXPECT_TRUE(QVR::IsNoWorse(-1000.0, -1000.0 - 0.5e-12 * 1001.0));
  EXPECT_FALSE(QVR::IsNoWorse(-1000.0, -1000.0 - 2e-12 * 1001.0));
  EXPECT_TRUE(QVR::IsNoWorse(0.0, -0.5e-12));
  EXPECT_FALSE(QVR::IsNoWorse(0.0, -2e-12));
}

} // namespace
