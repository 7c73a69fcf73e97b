// Shared pieces of the inference tests: a CSV reader for the reference data
// sets (factors coded 0 … k−1), the reference fixtures, settings built from a
// fixture's model description, and a component built through the factory.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/QVRModelEffect.h"
#include "engine/QVRSettings.h"
#include "host/math/MCMemoryRecordIter.h"
#include "inference/QVRAlgorithm.h"
#include "inference/QVRAlgorithmFactory.h"
#include "inference/QVROutputStats.h"

namespace inference_test {

struct CsvData {
  std::vector<std::string> fvNames;
  std::vector<MCCommon::Record> fvRecords;
  int32_t Column(const std::string& name) const {
    for (size_t i = 0; i < fvNames.size(); ++i)
      if (fvNames[i] == name) return static_cast<int32_t>(i);
    return -1;
  }
};

// A numeric CSV with a header line and plain cells.
inline CsvData ReadCsv(const std::string& path) {
  CsvData data;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return data;
  std::stringstream header(line);
  for (std::string cell; std::getline(header, cell, ',');) data.fvNames.push_back(cell);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<double> values;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) values.push_back(std::stod(cell));
    data.fvRecords.emplace_back(std::move(values));
  }
  return data;
}

inline std::string ReferencePath(const std::string& file) {
  return std::string(KORVEL_TEST_DATA) + "/reference/" + file;
}

inline nlohmann::json ReadFixture(const std::string& name) {
  std::ifstream in(ReferencePath(name + ".json"));
  return nlohmann::json::parse(in);
}

// |a − b| within tol relative to max(|b|, floor).
inline ::testing::AssertionResult Near(double a, double b, double tol, double floor = 0.01) {
  const double bound = tol * std::max(std::fabs(b), floor);
  if (std::fabs(a - b) <= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (diff " << a - b << ", bound " << bound << ")";
}

// The estimation options of the tests: hybrid with one Fisher step, tight
// parameter convergence, the usual limits.
inline void SetEstimation(QVR::QVRSettings& s) {
  s.SetOptimMethod(QVR::OptimizationMethod::Hybrid);
  s.SetFisherIters(1);
  s.SetMaxIter(100);
  s.SetMaxStepHalving(5);
  s.SetCheckSepIter(20);
  s.SetHistoryFreq(1);
  s.SetLLConvTol(0.0);
  s.SetParamConvTol(1e-9);
  s.SetParamConvType(QVR::ConvergenceType::Relative);
  s.SetHessConvTol(0.0);
}

inline QVR::DistributionType Distribution(const std::string& name) {
  using QVR::DistributionType;
  if (name == "normal") return DistributionType::Normal;
  if (name == "binomial") return DistributionType::Binomial;
  if (name == "gamma") return DistributionType::Gamma;
  if (name == "invgauss") return DistributionType::InverseGaussian;
  if (name == "negbin") return DistributionType::NegativeBinomial;
  if (name == "poisson") return DistributionType::Poisson;
  if (name == "tweedie") return DistributionType::Tweedie;
  return DistributionType::OrdinalMultinomial;
}

// Link and, for the power link ("inverse"), its exponent.
inline QVR::LinkType Link(const std::string& name, double& power) {
  using QVR::LinkType;
  power = MCMV::gMissingValue;
  if (name == "identity") return LinkType::Identity;
  if (name == "log") return LinkType::Log;
  if (name == "logit") return LinkType::Logit;
  if (name == "probit") return LinkType::Probit;
  if (name == "cumulative logit") return LinkType::CumLogit;
  if (name == "cumulative probit") return LinkType::CumProbit;
  power = -1.0;
  return LinkType::Power;
}

// The settings of a fixture's model with every test of this library asked
// for: Type I and III Wald tests, the omnibus test, estimable functions.
inline QVR::QVRSettings FixtureSettings(const nlohmann::json& model, const CsvData& csv) {
  QVR::QVRSettings s;
  const QVR::DistributionType type = Distribution(model["distribution"]);
  const int32_t dep = csv.Column(model["dependent"]);
  if (model.contains("trials") && model["trials"].is_string()) {
    s.SetEventsTrials(dep, csv.Column(model["trials"]));
  } else {
    s.SetDependent(dep);
  }
  for (const auto& [name, factor] : model["factors"].items()) {
    if (name == model["dependent"]) continue;
    s.AddFactor(csv.Column(name), static_cast<int32_t>(factor["codes"].size()));
  }
  for (const auto& name : model["covariates"]) s.AddCovariate(csv.Column(name));
  if (model.contains("offset") && model["offset"].is_string()) s.SetOffsetVariable(csv.Column(model["offset"]));
  if (model.contains("frequency_weight") && model["frequency_weight"].is_string())
    s.SetFrequencyWeight(csv.Column(model["frequency_weight"]));
  s.SetIntercept(model["intercept"].get<bool>());
  s.SetDistribution(type);
  if (type == QVR::DistributionType::OrdinalMultinomial)
    s.SetNDepCats(static_cast<int32_t>(model["factors"][model["dependent"].get<std::string>()]["codes"].size()));
  double power = 0.0;
  s.SetLink(Link(model["link"], power));
  if (!MCMV::IsMissing(power)) s.SetLinkParam(power);
  if (model.contains("tweedie_power") && model["tweedie_power"].is_number())
    s.SetDistParam(model["tweedie_power"].get<double>());
  const bool scaleMLE = model.contains("scale") && model["scale"] == "maximum likelihood";
  s.SetScaleType(scaleMLE ? QVR::ScaleType::MLE : QVR::ScaleType::Fixed);
  if (model.contains("negative_binomial_k") && model["negative_binomial_k"].is_object()) {
    const auto& k = model["negative_binomial_k"];
    if (k["estimated"].get<bool>()) {
      s.SetDistParamType(QVR::DistParamType::MLE);
    } else {
      s.SetDistParam(k["value"].get<double>());
      s.SetDistParamType(QVR::DistParamType::Fixed);
    }
  }
  for (const auto& name : model["effects"]) {
    QVR::QVRModelEffect effect;
    std::stringstream terms(name.get<std::string>());
    for (std::string term; std::getline(terms, term, '*');) {
      if (model["factors"].contains(term)) {
        effect.AddFactor(csv.Column(term));
      } else {
        effect.AddCovariate(csv.Column(term));
      }
    }
    s.AddModelEffect(effect);
  }
  SetEstimation(s);
  s.SetAnalysisType(QVR::AnalysisType::Both);
  s.SetChiSquareType(QVR::ChiSquareType::Wald);
  s.SetOmnibusTest(true);
  s.SetEstimableFunctions(true);
  return s;
}

// A component made by the factory, with its settings and records, read and
// built in the front end's order (CreateAlgorithm, ReadData, NewPass, Build).
struct BuiltModel {
  QVR::QVRSettings fSettings;
  MCCommon::MemoryRecordIter fIterator;
  std::unique_ptr<IQVRAlgorithm> fpAlgorithm;
  QVR::QVRStatus fReadStatus;
  QVR::QVRStatus fBuildStatus;

  BuiltModel(QVR::QVRSettings settings, std::vector<MCCommon::Record> records)
      : fSettings(std::move(settings)), fIterator(std::move(records)) {
    fpAlgorithm = CreateAlgorithm(fSettings, false);
    if (!fpAlgorithm) return;
    fpAlgorithm->ReadData(fReadStatus, &fIterator);
    fIterator.NewPass();
    fpAlgorithm->Build(fBuildStatus, &fIterator);
  }
  QVRAlgorithm& Algorithm() { return static_cast<QVRAlgorithm&>(*fpAlgorithm); }
};

} // namespace inference_test
