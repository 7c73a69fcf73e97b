// Shared pieces of the inference tests: the reference fixtures with every
// test of this library asked for, a relative comparison, and a component
// built through the factory.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/settings/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"
#include "component/QVRAlgorithm.h"
#include "inference/QVROutputStats.h"
#include "tests/support/reference_fixture.h"

namespace inference_test {

using reference_fixture::CsvData;
using reference_fixture::Near;
using reference_fixture::ReadCsv;
using reference_fixture::ReadFixture;
using reference_fixture::ReferencePath;
using reference_fixture::SetEstimation;

// The settings of a fixture's model with the tests' estimation options and
// every test of this library asked for: Type I and III Wald tests, the
// omnibus test, estimable functions.
inline QVR::QVRSettings FixtureSettings(const nlohmann::json& model, const CsvData& csv) {
  QVR::QVRSettings s = reference_fixture::ModelSettings(model, csv);
  SetEstimation(s);
  s.SetAnalysisType(QVR::AnalysisType::Both);
  s.SetChiSquareType(QVR::ChiSquareType::Wald);
  s.SetOmnibusTest(true);
  s.SetEstimableFunctions(true);
  return s;
}

// An ordinary-model component with its settings and records, read and built
// in the front end's order (ReadData, NewPass, Build); null for settings the
// component factory would refuse.
struct BuiltModel {
  QVR::QVRSettings fSettings;
  MCCommon::MemoryRecordIter fIterator;
  std::unique_ptr<IQVRAlgorithm> fpAlgorithm;
  QVR::QVRStatus fReadStatus;
  QVR::QVRStatus fBuildStatus;

  BuiltModel(QVR::QVRSettings settings, std::vector<MCCommon::Record> records)
      : fSettings(std::move(settings)), fIterator(std::move(records)) {
    if (!fSettings.IsValid()) return;
    fpAlgorithm = std::make_unique<QVRAlgorithm>(&fSettings);
    fpAlgorithm->ReadData(fReadStatus, &fIterator);
    fIterator.NewPass();
    fpAlgorithm->Build(fBuildStatus, &fIterator);
  }
  QVRAlgorithm& Algorithm() { return static_cast<QVRAlgorithm&>(*fpAlgorithm); }
  // The statistics of the built model; null when there are none.
  const QVROutputStats* Outputs() {
    const QVROutputStats* out = nullptr;
    QVR::QVRStatus status;
    if (fpAlgorithm) fpAlgorithm->GetOutputStats(status, &out);
    return out;
  }
};

} // namespace inference_test
