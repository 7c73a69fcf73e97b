// One EMMEANS subcommand as the command states it, in data-source indices.
// It is kept in this form until the categories of each split group are known;
// then ToSpec gives the component's request in record columns, and the
// reference value of a simple contrast is encoded against the compared
// factor's categories by the caller.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/settings/QVREmmeansSpec.h"
#include "frontend/command/KVLCategoryValue.h"
#include "host/math/MCMV.h"

struct KVLEmmeansRequest {
  std::vector<int> fvTables;  // factors whose cells get a mean
  // Covariates held at a value; the system-missing value means the mean.
  std::vector<std::pair<int, double>> fvControl;
  QVR::EmmeansScale fScale = QVR::EmmeansScale::Original;
  std::vector<int> fvCompare;  // the first is the factor whose levels are compared
  QVR::ContrastType fContrast = QVR::ContrastType::Pairwise;
  std::vector<double> fvMetric;      // POLYNOMIAL(metric)
  KVLCategoryValue fSimpleRef;       // SIMPLE(value)
  QVR::PAdjustType fPAdjust = QVR::PAdjustType::LSD;

  // The request for the component; `toColumn` maps a data-source index to its
  // record column. The simple contrast's reference category is left unset
  // (-1): it is a category code, known only per split.
  QVR::QVREmmeansSpec ToSpec(const std::function<int(int)>& toColumn) const {
    QVR::QVREmmeansSpec spec;
    for (const int f : fvTables) spec.fvFactors.push_back(toColumn(f));
    for (const auto& [cov, value] : fvControl) spec.fvCovariates.emplace_back(toColumn(cov), value);
    for (const int f : fvCompare) spec.fvCompareFactors.push_back(toColumn(f));
    spec.fContrastType = fContrast;
    spec.fContrastRefCat = -1;
    spec.fvMetric = fvMetric;
    spec.fPAdjustType = fPAdjust;
    spec.fScale = fScale;
    return spec;
  }
};
