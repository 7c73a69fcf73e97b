/*
 * Builds the sparse design vector of one record and uses it for x′β, x′Σx and one row of Σ times
 * x. Build first checks each factor's category code against the fit's counts, then stores one
 * position and value per effect plus the intercept. Dot, Quadratic and CrossRow read the positions
 * and values that the last Build left, so they are meaningful only after it returned OK.
 */
#include "inference/scores/QVRCaseDesign.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRFactorTables.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"

QVRCaseDesign::QVRCaseDesign(const QVRDesignMatrix& design)
    : fDesign(design),
      fvFactorColumns(design.GetSettings().GetFactors()),
      fvFactorSizes(design.GetSettings().GetFactorSizes()),
      fbIntercept(design.HasIntercept() && !design.IsMultinomial()),
      fvCodes(fvFactorColumns.size(), 0) {
  // Sizes shorter than the factor list are padded with 0, so every factor has an entry.
  fvFactorSizes.resize(fvFactorColumns.size(), 0);
  // Build pushes at most one entry per effect plus the intercept, so this capacity is enough and
  // the vectors need not grow case by case.
  const size_t capacity = static_cast<size_t>(design.GetNEffects()) + 1;
  fvPositions.reserve(capacity);
  fvValues.reserve(capacity);
}

QVRCaseDesign::Result QVRCaseDesign::Build(const MCCommon::Record& record) {
  // Cleared first, so an early return leaves an empty or partial vector; callers must check the
  // result before using it.
  fvPositions.clear();
  fvValues.clear();
  // Every factor value must be a category that has cases in the fit.
  const QVRFactorCounts& counts = fDesign.GetFactorCounts();
  for (size_t i = 0; i < fvFactorColumns.size(); ++i) {
    const int32_t code = QVRFactorTables::CategoryCode(record[fvFactorColumns[i]], fvFactorSizes[i]);
    if (code < 0) return Result::UnusedCategory;
    const std::vector<double>& used = counts.GetUnweighted(static_cast<int32_t>(i));
    // A code beyond the count table, or a category with no unweighted cases, is rejected the same
    // way as an unknown value.
    if (static_cast<size_t>(code) >= used.size() || !(used[static_cast<size_t>(code)] > 0.0))
      return Result::UnusedCategory;
    fvCodes[i] = code;
  }
  if (fbIntercept) {
    fvPositions.push_back(0);
    fvValues.push_back(1.0);
  }
  for (int32_t e = 0; e < fDesign.GetNEffects(); ++e) {
    const QVRDesignMatrixEffect& effect = fDesign.GetEffect(e);
    // FindPosition is given the codes of all factors; a negative position means the combination
    // has no parameter.
    const int32_t position = effect.FindPosition(fvCodes.data());
    const double value = effect.ComputeValue(record);
    if (position < 0 || MCMV::IsMissing(value)) return Result::NotFormed;
    // Positions are absolute: the effect's first parameter plus the offset within the effect.
    fvPositions.push_back(fDesign.GetEffectParamStart(e) + position);
    fvValues.push_back(value);
  }
  return Result::OK;
}

double QVRCaseDesign::Dot(const std::vector<double>& beta) const {
  double sum = 0.0;
  // Only the nonzero elements are summed: an intercept and two effects cost three products,
  // whatever the number of parameters.
  for (size_t i = 0; i < fvPositions.size(); ++i) sum += fvValues[i] * beta[static_cast<size_t>(fvPositions[i])];
  return sum;
}

// A double sum over the nonzero elements only, so m entries read m² elements of Σ.
double QVRCaseDesign::Quadratic(const MCSymMatrix& covariance) const {
  double sum = 0.0;
  for (size_t i = 0; i < fvPositions.size(); ++i) {
    double row = 0.0;
    for (size_t j = 0; j < fvPositions.size(); ++j)
      row += covariance.GetElem(fvPositions[i], fvPositions[j]) * fvValues[j];
    sum += fvValues[i] * row;
  }
  return sum;
}

double QVRCaseDesign::CrossRow(const MCSymMatrix& covariance, int32_t j) const {
  double sum = 0.0;
  for (size_t i = 0; i < fvPositions.size(); ++i) sum += covariance.GetElem(j, fvPositions[i]) * fvValues[i];
  return sum;
}
