// The design vector of one case on the original scale of the data, for
// scoring: the case's nonzero elements only, by parameter position.
//
// An ordinary model has at most one nonzero per effect (the position of the
// case's category combination, holding the product of its covariates) and
// the intercept's 1; so x′β costs one product per effect and x′Σx one per
// pair of effects, whatever the number of parameters. For the ordinal
// multinomial the vector holds the effects only: the location s = x′β of the
// cumulative predictors θ_j − s (the thresholds enter separately).
//
// The values are formed from the record directly (not from the design
// matrix's transformed row), so that η = x′β with the reported estimates
// holds to the last bit, as it does for any other scorer of the published
// model.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math/MCRecord.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;

class QVRCaseDesign {
 public:
  enum class Result {
    OK,
    UnusedCategory,  // a factor value that is no category with cases in the fit
    NotFormed        // a combination the fit never saw, or a covariate product that overflows
  };

  explicit QVRCaseDesign(const QVRDesignMatrix& design);

  // The vector of a record; the record must hold every column of the model.
  Result Build(const MCCommon::Record& record);

  // x′β.
  double Dot(const std::vector<double>& beta) const;
  // x′Σx.
  double Quadratic(const MCSymMatrix& covariance) const;
  // Σ_j· x, row j of Σ times x.
  double CrossRow(const MCSymMatrix& covariance, int32_t j) const;

 private:
  const QVRDesignMatrix& fDesign;
  std::vector<int32_t> fvFactorColumns;
  std::vector<int32_t> fvFactorSizes;
  bool fbIntercept = false;
  std::vector<int32_t> fvCodes;
  std::vector<int32_t> fvPositions;
  std::vector<double> fvValues;
};
