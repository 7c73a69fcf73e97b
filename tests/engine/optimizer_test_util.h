// Shared pieces of the optimizer tests: the reference fixtures with the
// estimation options the tests share, and a fitted model that owns its
// settings, records and design matrix.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"
#include "tests/support/reference_fixture.h"

namespace optimizer_test {

using QVR::DistributionType;
using QVR::LinkType;
using reference_fixture::CsvData;
using reference_fixture::Near;
using reference_fixture::ReadCsv;
using reference_fixture::ReadFixture;
using reference_fixture::ReferencePath;
using reference_fixture::SetEstimation;

// The settings of a fixture's model with the tests' estimation options.
inline QVR::QVRSettings FixtureSettings(const nlohmann::json& model, const CsvData& csv) {
  QVR::QVRSettings s = reference_fixture::ModelSettings(model, csv);
  SetEstimation(s);
  return s;
}

// Settings, records, design matrix (first pass done) and an optimizer.
struct FittedModel {
  QVR::QVRSettings fSettings;
  MCCommon::MemoryRecordIter fIterator;
  std::unique_ptr<QVRDesignMatrix> fpDesignMatrix;
  std::unique_ptr<QVROptimizerForQVRM> fpOptimizer;
  QVR::QVRStatus fReadStatus;
  QVR::QVRStatus fFitStatus;

  FittedModel(QVR::QVRSettings settings, std::vector<MCCommon::Record> records, bool testMode = false)
      : fSettings(std::move(settings)), fIterator(std::move(records)) {
    fpDesignMatrix = std::make_unique<QVRDesignMatrix>(fSettings);
    fpDesignMatrix->ReadRecords(fReadStatus, &fIterator);
    fpOptimizer = std::make_unique<QVROptimizerForQVRM>(*fpDesignMatrix, testMode);
  }
  QVR::QVRStatus& Fit() { return fpOptimizer->Fit(fFitStatus); }
  QVROptimizerForQVRM& Opt() { return *fpOptimizer; }
};

// Fits the model of a fixture and runs the post-estimation, expecting a fit
// that converged without warnings (the closed form for the normal with the
// identity link). Use through ASSERT_NO_FATAL_FAILURE.
inline void FitAndPostEstimate(FittedModel& fit, const nlohmann::json& model) {
  ASSERT_FALSE(fit.fReadStatus.IsError());
  QVROptimizerForQVRM& opt = fit.Opt();
  const QVR::QVRStatus status = fit.Fit();
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  ASSERT_TRUE(opt.IsEstimationDone());
  const bool closedForm = model["distribution"] == "normal" && model["link"] == "identity";
  EXPECT_EQ(opt.GetStopping(),
            closedForm ? QVR::QVRStoppingCriterion::NoIterations : QVR::QVRStoppingCriterion::Converged);
  for (const QVR::QVRStatus& w : opt.GetWarnings()) ADD_FAILURE() << "warning " << w.GetCode();
  QVR::QVRStatus post;
  opt.PostEstimation(post, false, 0.0);
  ASSERT_TRUE(post.IsOK()) << post.GetCode();
}

// Whether the optimizer's warning list holds a warning with `code`.
inline bool HasWarning(const QVROptimizer& opt, QVR::ErrorCode code) {
  for (const QVR::QVRStatus& w : opt.GetWarnings())
    if (w.HasCode(code)) return true;
  return false;
}

} // namespace optimizer_test
