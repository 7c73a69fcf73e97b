// One row of marginal-means results: a cell of the request's factors with its
// estimated mean, standard error and confidence limits. Every double starts
// missing; cells carry no significance or degrees of freedom.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math/MCMV.h"

namespace MCComponentDisplay {
class DisplayContext;
}

struct QVREmmeansStats {
  std::vector<int32_t> fvCategories;          // "Categories": one per factor of the request
  double fMean = MCMV::gMissingValue;         // "Mean"
  double fStdError = MCMV::gMissingValue;     // "Standard error"
  double fLower = MCMV::gMissingValue;        // "Lower"
  double fUpper = MCMV::gMissingValue;        // "Upper"
  double fSignificance = MCMV::gMissingValue; // "Significance"
  double fDF = MCMV::gMissingValue;           // "Degree of freedom"

  void Display(const MCComponentDisplay::DisplayContext& display) const;
};
