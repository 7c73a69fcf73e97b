// A small model for the exporter's tests, built by hand: a response
// (column 0), a two-level factor A (column 1, values 1 and 2), a covariate x
// (column 2) and, when asked, an offset variable (column 3); the effects A
// and x; chosen estimates; the metadata of those columns; the weighted
// category counts; and the written document's path.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/design/QVRFactorCounts.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRSettings.h"
#include "export/QVRPMMLExporter.h"
#include "export/QVRPMMLMetadata.h"
#include "host/math/MCSymMatrix.h"

namespace pmmltest {

constexpr int32_t kResponse = 0;
constexpr int32_t kFactor = 1;
constexpr int32_t kCovariate = 2;
constexpr int32_t kOffset = 3;
constexpr int32_t kEvents = 4;  // the events variable of an events/trials model

inline QVRPMMLVariable Variable(int32_t index, std::string name, QVRPMMLMeasure measure,
                                std::vector<QVRPMMLValue> categories = {}) {
  QVRPMMLVariable v;
  v.fIndex = index;
  v.fName = std::move(name);
  v.fMeasure = measure;
  v.fDataType = QVRPMMLDataType::Numeric;
  v.fvCategories = std::move(categories);
  return v;
}

struct TestModel {
  QVR::QVRSettings fSettings;
  std::vector<QVRRegrParameter> fvParameters;
  QVRPMMLModel fModel;
  QVRPMMLMetadata fMetadata;
  QVRFactorCounts fCounts;
  MCSymMatrix fCovariance;

  // Intercept (or, for the ordinal multinomial, thresholds of the response
  // categories 0 .. nThresholds − 1), [A=1], [A=2] (aliased), x.
  explicit TestModel(QVR::DistributionType distribution, QVR::LinkType link, int32_t nThresholds = 0) {
    const bool ordinal = distribution == QVR::DistributionType::OrdinalMultinomial;
    fSettings.SetDistribution(distribution);
    fSettings.SetLink(link);
    fSettings.SetDependent(kResponse);
    if (ordinal) fSettings.SetNDepCats(nThresholds + 1);
    fSettings.SetIntercept(!ordinal);
    fSettings.AddFactor(kFactor, 2);
    fSettings.AddCovariate(kCovariate);
    QVR::QVRModelEffect a;
    a.AddFactor(kFactor);
    QVR::QVRModelEffect x;
    x.AddCovariate(kCovariate);
    fSettings.AddModelEffect(a);
    fSettings.AddModelEffect(x);

    if (ordinal) {
      for (int32_t j = 0; j < nThresholds; ++j) {
        QVRRegrParameter threshold;
        threshold.fTargetCategory = j;
        fvParameters.push_back(threshold);
      }
    } else {
      fvParameters.emplace_back();
    }
    for (int32_t c = 0; c < 2; ++c) {
      QVRRegrParameter level;
      level.fEffectIndex = 0;
      level.fvFactors = {kFactor};
      level.fvCategories = {c};
      fvParameters.push_back(level);
    }
    QVRRegrParameter slope;
    slope.fEffectIndex = 1;
    slope.fvCovariates = {kCovariate};
    slope.fvCovariateMultiplicities = {1};
    fvParameters.push_back(slope);

    const int32_t nDep = ordinal ? nThresholds + 1 : (fSettings.IsBinomialSingle() ? 2 : 0);
    fCounts = QVRFactorCounts({kFactor}, {2}, nDep);
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t y = 0; y < std::max(nDep, 1); ++y) fCounts.Add(&c, nDep > 0 ? y : -1, 3.0);
    }

    fMetadata.SetApplication("korvel", "0.1.0", "Copyright (c) the korvel developers");
    std::vector<QVRPMMLValue> responseCategories;
    for (int32_t y = 0; y < nDep; ++y) responseCategories.push_back({std::to_string(10 * (y + 1)), ""});
    fMetadata.AddVariable(Variable(kResponse, "y", nDep > 0 ? QVRPMMLMeasure::Ordinal : QVRPMMLMeasure::Continuous,
                                   responseCategories));
    fMetadata.AddVariable(Variable(kFactor, "A", QVRPMMLMeasure::Nominal, {{"1", "low"}, {"2", "high"}}));
    fMetadata.AddVariable(Variable(kCovariate, "x", QVRPMMLMeasure::Continuous));
    fMetadata.AddVariable(Variable(kOffset, "off", QVRPMMLMeasure::Continuous));
    fMetadata.AddVariable(Variable(kEvents, "events", QVRPMMLMeasure::Continuous));

    fModel.fpSettings = &fSettings;
    fModel.fpParameters = &fvParameters;
    fModel.fNonRedundant = MCBitSet(static_cast<int>(fvParameters.size()), true);
    // [A=2] is the aliased last level.
    fModel.fNonRedundant.Set(static_cast<int>(fvParameters.size()) - 2, false);
    fModel.fpCounts = &fCounts;
  }

  int32_t NParameters() const { return static_cast<int32_t>(fvParameters.size()); }

  // Estimates: thresholds (or the intercept) first, then [A=1], [A=2] = 0, x.
  void SetEstimates(std::vector<double> leading, double a1, double x) {
    fModel.fvEstimates = std::move(leading);
    fModel.fvEstimates.push_back(a1);
    fModel.fvEstimates.push_back(0.0);
    fModel.fvEstimates.push_back(x);
  }

  // A covariance with a zero row and column for the aliased level.
  void SetCovariance() {
    const int32_t p = NParameters();
    fCovariance.SetNRows(p);
    for (int32_t i = 0; i < p; ++i) {
      for (int32_t j = 0; j <= i; ++j) fCovariance.SetElem(i, j, i == j ? 0.5 + i : 0.1 * (i + 1) - 0.05 * j);
    }
    for (int32_t j = 0; j < p; ++j) fCovariance.SetElem(p - 2, j, 0.0);
    fModel.fpCovariance = &fCovariance;
  }

  // Exports into `path`; the status, and the bytes written to the stream.
  QVR::QVRStatus Write(const std::string& path, std::string* bytes = nullptr) const {
    std::ostringstream stream;
    QVRPMMLExporter exporter(fModel, fMetadata);
    QVR::QVRStatus status;
    exporter.Export(status, stream);
    std::ofstream(path, std::ios::binary) << stream.str();
    if (bytes != nullptr) *bytes = stream.str();
    return status;
  }
};

inline std::string TempPath(const std::string& name) { return ::testing::TempDir() + name; }

} // namespace pmmltest
