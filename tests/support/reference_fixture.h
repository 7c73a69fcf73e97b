// The reference fixtures under tests/data/reference/: a reader for their
// numeric CSV data sets, the fixture JSON, the distribution and link names of
// a fixture's model description, the settings built from that description,
// and the estimation options the fits against the fixtures share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/settings/QVREnums.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"
#include "host/math/MCRecord.h"
#include "tests/support/test_paths.h"

namespace reference_fixture {

struct CsvData {
  std::vector<std::string> fvNames;
  std::vector<MCCommon::Record> fvRecords;
  // The record index of a named column, −1 when there is none.
  int32_t Column(const std::string& name) const {
    for (size_t i = 0; i < fvNames.size(); ++i)
      if (fvNames[i] == name) return static_cast<int32_t>(i);
    return -1;
  }
};

// A numeric CSV with a header line (no quoting: the reference data sets have
// plain names and numbers; factors are coded 0 … k−1).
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
  return std::string(KorvelTestDataDir()) + "/reference/" + file;
}

inline nlohmann::json ReadFixture(const std::string& name) {
  std::ifstream in(ReferencePath(name + ".json"));
  return nlohmann::json::parse(in);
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

// Link and its parameter: the fixture's `link_parameter` for the power and
// odds power links (the exponent −1 for "inverse", the power link of the
// older fixtures); the missing value for every other link.
inline QVR::LinkType Link(const nlohmann::json& model, double& parameter) {
  using QVR::LinkType;
  static const std::pair<const char*, LinkType> kNames[] = {
      {"identity", LinkType::Identity},
      {"log", LinkType::Log},
      {"power", LinkType::Power},
      {"logit", LinkType::Logit},
      {"probit", LinkType::Probit},
      {"complementary log-log", LinkType::CLogLog},
      {"negative log-log", LinkType::NegLogLog},
      {"log complement", LinkType::LogComplement},
      {"odds power", LinkType::OddsPower},
      {"negative binomial", LinkType::NegativeBinomial},
      {"cumulative logit", LinkType::CumLogit},
      {"cumulative probit", LinkType::CumProbit},
      {"cumulative complementary log-log", LinkType::CumCLogLog},
      {"cumulative negative log-log", LinkType::CumNegLogLog},
      {"cumulative Cauchit", LinkType::CumCauchit}};
  const std::string name = model["link"];
  parameter = MCMV::gMissingValue;
  if (model.contains("link_parameter") && model["link_parameter"].is_number())
    parameter = model["link_parameter"].get<double>();
  if (name == "inverse") {
    parameter = -1.0;
    return LinkType::Power;
  }
  for (const auto& [text, type] : kNames)
    if (name == text) return type;
  ADD_FAILURE() << "unknown link " << name;
  return LinkType::Identity;
}

// The scale method: "maximum likelihood", "deviance", "pearson", or a fixed
// value (`scale_value`, 1 when absent).
inline void SetScale(const nlohmann::json& model, QVR::QVRSettings& s) {
  const std::string method = model.contains("scale") && model["scale"].is_string() ? model["scale"] : "";
  if (method == "maximum likelihood") {
    s.SetScaleType(QVR::ScaleType::MLE);
  } else if (method == "deviance") {
    s.SetScaleType(QVR::ScaleType::Deviance);
  } else if (method == "pearson") {
    s.SetScaleType(QVR::ScaleType::Pearson);
  } else {
    s.SetScaleType(QVR::ScaleType::Fixed);
    if (model.contains("scale_value") && model["scale_value"].is_number())
      s.SetScaleValue(model["scale_value"].get<double>());
  }
}

// The settings of a fixture's model description (response, factors,
// covariates, offset, weights, distribution and link with their parameters,
// scale, effects), with the columns of its CSV; no estimation options.
inline QVR::QVRSettings ModelSettings(const nlohmann::json& model, const CsvData& csv) {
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
  if (model.contains("scale_weight") && model["scale_weight"].is_string())
    s.SetOmegaWeight(csv.Column(model["scale_weight"]));
  s.SetIntercept(model["intercept"].get<bool>());
  s.SetDistribution(type);
  if (type == QVR::DistributionType::OrdinalMultinomial)
    s.SetNDepCats(static_cast<int32_t>(model["factors"][model["dependent"].get<std::string>()]["codes"].size()));
  double parameter = 0.0;
  s.SetLink(Link(model, parameter));
  if (!MCMV::IsMissing(parameter)) s.SetLinkParam(parameter);
  if (model.contains("tweedie_power") && model["tweedie_power"].is_number())
    s.SetDistParam(model["tweedie_power"].get<double>());
  SetScale(model, s);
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
  return s;
}

// |a − b| within tol relative to max(|b|, floor): the floor holds estimates
// near 0 to the same absolute accuracy as small ones.
inline ::testing::AssertionResult Near(double a, double b, double tol, double floor = 0.01) {
  const double bound = tol * std::max(std::fabs(b), floor);
  if (std::fabs(a - b) <= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (diff " << a - b << ", bound " << bound << ")";
}

// Every whole-fit fixture under tests/data/reference/.
inline const std::vector<std::string> kAllFixtures{
    "normal_identity_mtcars", "normal_log_mtcars", "binomial_logit_birthwt",
    "binomial_probit_birthwt", "binomial_logit_esoph", "binomial_probit_esoph",
    "poisson_log_insurance", "gamma_inverse_cats", "gamma_log_cats",
    "invgauss_log_cats", "negbin_fixed_quine", "negbin_mle_quine",
    "tweedie_log_quine", "ordinal_logit_housing", "ordinal_probit_housing",
    "poisson_log_warpbreaks", "poisson_log_warpbreaks_aliased"};

} // namespace reference_fixture
