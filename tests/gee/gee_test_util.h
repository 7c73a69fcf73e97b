// Shared pieces of the GEE tests: the settings of a GEE reference fixture
// (tools/reference/gee_reference.R), and a component built from them in the
// front end's order.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/settings/QVRSettings.h"
#include "component/GEEAlgorithm.h"
#include "component/QVRAlgorithmFactory.h"
#include "host/math/MCMemoryRecordIter.h"
#include "tests/support/reference_fixture.h"

namespace gee_test {

using reference_fixture::CsvData;
using reference_fixture::Near;
using reference_fixture::ReadCsv;
using reference_fixture::ReadFixture;
using reference_fixture::ReferencePath;

// Records from rows of values.
inline std::vector<MCCommon::Record> Records(const std::vector<std::vector<double>>& rows) {
  std::vector<MCCommon::Record> records;
  for (const auto& r : rows) records.emplace_back(r);
  return records;
}

// The number of categories of a coded column: its largest code + 1.
inline int32_t Levels(const CsvData& csv, int32_t column) {
  double largest = 0.0;
  for (const MCCommon::Record& r : csv.fvRecords) largest = std::max(largest, r[column]);
  return static_cast<int32_t>(largest) + 1;
}

inline QVR::WorkCorrType CorrType(const std::string& name) {
  using T = QVR::WorkCorrType;
  if (name == "exchangeable") return T::Exchangeable;
  if (name == "ar1") return T::AR1;
  if (name == "mdependent") return T::MDependent;
  if (name == "unstructured") return T::Unstructured;
  if (name == "fixed") return T::Fixed;
  return T::Independent;
}

// The settings of a GEE fixture's model: the model of the fixture (its
// subject and within-subject variables are not factors of the model), the
// subjects, the working correlation, Type I and III Wald tests, and tight
// GEE convergence so that the estimates stand for the solution of the
// equations.
inline QVR::QVRSettings GEESettings(const nlohmann::json& fixture, const CsvData& csv) {
  nlohmann::json model = fixture["model"];
  std::vector<std::string> subjects = model["subjects"];
  std::vector<std::string> within = model["within_subjects"];
  for (const std::string& v : subjects) model["factors"].erase(v);
  for (const std::string& v : within) model["factors"].erase(v);
  QVR::QVRSettings s = reference_fixture::ModelSettings(model, csv);
  reference_fixture::SetEstimation(s);
  s.SetModelType(QVR::ModelType::GEE);
  for (const std::string& v : subjects) s.AddSubject(csv.Column(v), Levels(csv, csv.Column(v)));
  for (const std::string& v : within) s.AddWithinSubject(csv.Column(v), Levels(csv, csv.Column(v)));
  s.SetSorted(model["sorted"].get<bool>());
  s.SetWorkCorrType(CorrType(model["working_correlation"]));
  if (model.contains("m_dependent") && model["m_dependent"].is_number()) s.SetMDependent(model["m_dependent"]);
  if (model.contains("fixed_values")) s.SetWorkCorrMatrix(model["fixed_values"].get<std::vector<double>>());
  s.SetAdjustWorkCorr(model["adjust"].get<bool>());
  s.SetGEECovEstimator(model["covariance"] == "model" ? QVR::CovEstimatorType::Model : QVR::CovEstimatorType::Robust);
  if (model.contains("likelihood") && model["likelihood"] == "kernel") s.SetLLFuncType(QVR::LogLikeType::Kernel);
  s.SetAnalysisType(QVR::AnalysisType::Both);
  s.SetChiSquareType(QVR::ChiSquareType::Wald);
  s.SetGEEParamConvTol(1e-11);
  s.SetGEEMaxIter(200);
  return s;
}

// A GEE component made by the factory from the settings and built over the
// records in the front end's order (ReadData, NewPass, Build).
struct BuiltGEE {
  QVR::QVRSettings fSettings;
  MCCommon::MemoryRecordIter fIterator;
  std::unique_ptr<IQVRAlgorithm> fpAlgorithm;
  QVR::QVRStatus fReadStatus;
  QVR::QVRStatus fBuildStatus;

  BuiltGEE(QVR::QVRSettings settings, std::vector<MCCommon::Record> records)
      : fSettings(std::move(settings)), fIterator(std::move(records)) {
    fpAlgorithm = CreateAlgorithm(fSettings, false);
    if (!fpAlgorithm) return;
    fpAlgorithm->ReadData(fReadStatus, &fIterator);
    fIterator.NewPass();
    fpAlgorithm->Build(fBuildStatus, &fIterator);
  }
  GEEAlgorithm& Algorithm() { return static_cast<GEEAlgorithm&>(*fpAlgorithm); }
};

} // namespace gee_test
