/*
 * Computes the marginal means of the settings' requests from one fitted model. QVRMarginals takes
 * the model and the settings' factors, link and confidence level. Validate edits the request specs
 * once in place. Compute then handles one request: it sets the request's factor slots and
 * covariate values as shared state, builds the cells, and for each cell builds an L row over the
 * parameters and estimates it, then optionally builds contrast blocks. BuildLRow and EstimateCell
 * read the state Compute sets, so they are only meaningful inside Compute. ComputeAllEmmeans runs
 * Compute for every request in order and stops only on cancellation.
 */
#include "inference/emmeans/QVRMarginals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "engine/settings/QVREnumText.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "inference/emmeans/QVRCombinations.h"

using QVR::ContrastType;
using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr double kMissing = MCMV::gMissingValue;

// Position of the first occurrence of `value`, or −1 when it is absent.
int32_t Position(const std::vector<int32_t>& list, int32_t value) {
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

// Every status and warning in this file carries the request's position as detail 0; Compute relies
// on this to pick out a request's warnings.
QVRStatus WithIndex(ErrorCode code, bool warning, int32_t index) {
  QVRStatus status(code, warning);
  status.SetIntParam(0, index);
  return status;
}

} // namespace

// fvModelFactors holds the positions, among the settings' factors, of the factors that appear in
// effects; effect columns that are not settings factors are skipped.
QVRMarginals::QVRMarginals(QVRMarginalsModel model, QVR::QVRWarningList& warnings)
    : fModel(std::move(model)), fvWarnings(warnings) {
  const QVR::QVRSettings& settings = *fModel.fpSettings;
  fvSpecs = settings.GetEmmeans();
  fvSpecStatus.assign(fvSpecs.size(), QVRStatus());
  fvFactorIndices = settings.GetFactors();
  fvFactorSizes = settings.GetFactorSizes();
  for (const int32_t column : settings.GetEffectFactors()) {
    const int32_t position = Position(fvFactorIndices, column);
    if (position >= 0) fvModelFactors.push_back(position);
  }
  const double linkParameter =
      MCMV::IsMissing(fModel.fLinkParameter) ? settings.GetLinkParam() : fModel.fLinkParameter;
  fpLink = CreateLinkFunc(settings.GetLinkType(), linkParameter);
  fConfidenceLevel = settings.GetCILevel();
  // Two-sided normal quantile: a level of 0.95 gives IdfStdNorm(0.975), about 1.96.
  fZ = MCDistFun::IdfStdNorm(0.5 * fConfidenceLevel + 0.5);
}

QVRMarginals::~QVRMarginals() = default;

bool QVRMarginals::IsCancelled() const {
  return fModel.fpCancelChecker != nullptr && fModel.fpCancelChecker->IsCancelled();
}

// The warning goes both to the result and to the shared list.
void QVRMarginals::Warn(QVREmmeansResult& result, ErrorCode code) {
  const QVRStatus warning = WithIndex(code, true, result.fIndex);
  QVR::AddWarning(warning, result.fvWarnings);
  QVR::AddWarning(warning, fvWarnings);
}

// Once per request:
//   1. every factor must be a factor of the settings, the compared one among
//      the request's factors;
//   2. a compared factor with a single category: OneCategCompareFactor
//      (error);
//   3. polynomial contrast: no metric means 1, 2, …, k; fewer than k values
//      PolynShortMetric (error); more than k PolynLongMetric (warning, the
//      first k are used);
//   4. simple contrast: a reference that is no category of the factor
//      InvalidContrastCateg (warning; the last category is used);
//   5. missing covariate values become the means, and the covariates of the
//      model the request does not name are added at their means.
void QVRMarginals::Validate() {
  // The specs are edited in place (metrics filled, covariates appended), so the guard keeps
  // repeated calls from Compute and ComputeAllEmmeans from changing them twice.
  if (fbValidated) return;
  fbValidated = true;
  const QVR::QVRSettings& settings = *fModel.fpSettings;
  const std::vector<int32_t>& covariates = settings.GetCovariates();
  const auto mean = [this, &covariates](int32_t column) {
    const int32_t i = Position(covariates, column);
    return i >= 0 && i < static_cast<int32_t>(fModel.fvCovariateMeans.size())
               ? fModel.fvCovariateMeans[static_cast<size_t>(i)]
               : kMissing;
  };
  for (size_t r = 0; r < fvSpecs.size(); ++r) {
    QVR::QVREmmeansSpec& spec = fvSpecs[r];
    QVRStatus& status = fvSpecStatus[r];
    const auto index = static_cast<int32_t>(r);
    // Only the first error of a request is kept.
    const auto fail = [&status, index](ErrorCode code) {
      if (!status.IsError()) status = WithIndex(code, false, index);
    };
    // Validation warnings go only to the shared list; Compute later copies the ones whose detail 0
    // matches the request.
    const auto warn = [this, index](ErrorCode code) { QVR::AddWarning(WithIndex(code, true, index), fvWarnings); };

    for (const int32_t f : spec.fvFactors) {
      if (Position(fvFactorIndices, f) < 0) fail(ErrorCode::InternalError);
    }
    const int32_t compare = spec.GetCompareFactor();
    if (compare >= 0 && !status.IsError()) {
      const int32_t position = Position(fvFactorIndices, compare);
      if (position < 0 || Position(spec.fvFactors, compare) < 0) {
        fail(ErrorCode::InternalError);
      } else {
        const int32_t k = fvFactorSizes[static_cast<size_t>(position)];
        if (k <= 1) fail(ErrorCode::OneCategCompareFactor);
        if (spec.fContrastType == ContrastType::Polynomial) {
          if (spec.fvMetric.empty()) {
            // With no metric given, k = 3 gives 1, 2, 3.
            for (int32_t i = 1; i <= k; ++i) spec.fvMetric.push_back(i);
          } else if (static_cast<int32_t>(spec.fvMetric.size()) < k) {
            fail(ErrorCode::PolynShortMetric);
          } else if (static_cast<int32_t>(spec.fvMetric.size()) > k) {
            warn(ErrorCode::PolynLongMetric);
            spec.fvMetric.resize(static_cast<size_t>(k));
          }
        }
        // A reference of k or more becomes −1; negative references are not changed here.
        if (spec.fContrastType == ContrastType::Simple && spec.fContrastRefCat >= k) {
          warn(ErrorCode::InvalidContrastCateg);
          spec.fContrastRefCat = -1;
        }
      }
    }
    for (auto& [column, value] : spec.fvCovariates) {
      // A value stays missing when the column is not a covariate of the settings or has no mean.
      if (MCMV::IsMissing(value)) value = mean(column);
    }
    for (const int32_t column : covariates) {
      const bool named = std::any_of(spec.fvCovariates.begin(), spec.fvCovariates.end(),
                                     [column](const auto& c) { return c.first == column; });
      if (!named) spec.fvCovariates.emplace_back(column, mean(column));
    }
  }
}

QVRStatus& QVRMarginals::Compute(QVRStatus& status, int32_t index, QVREmmeansResult& result) {
  Validate();
  // The result is reset first, so no state from an earlier call survives in it.
  result = QVREmmeansResult();
  result.fIndex = index;
  if (index < 0 || index >= GetNSpecs()) {
    result.fStatus = WithIndex(ErrorCode::InvalidEmmeansIndex, false, index);
    return status = result.fStatus;
  }
  fCurrentSpec = index;
  const QVR::QVREmmeansSpec& spec = fvSpecs[static_cast<size_t>(index)];
  result.fSpec = spec;
  result.fStatus = fvSpecStatus[static_cast<size_t>(index)];
  result.fConfidenceLevel = fConfidenceLevel;
  result.fbCompleteDesign = fModel.fbCompleteDesign;
  // This picks up both validation warnings and any earlier Warn calls made for this index.
  for (const QVRStatus& w : fvWarnings) {
    if (w.GetIntParam(0) == index) QVR::AddWarning(w, result.fvWarnings);
  }
  // A compared factor with one level leaves the means themselves intact:
  // only the contrasts cannot be formed.
  const bool meansOnly = result.fStatus.HasCode(ErrorCode::OneCategCompareFactor);
  // Any other validation error returns before cells are built, leaving the result with no cells.
  if (result.fStatus.IsError() && !meansOnly) return status = result.fStatus;

  // Shared state read by BuildCells, BuildLRow and EstimateCell: the settings positions of the
  // request's factors, and the covariate values completed by Validate.
  fvLocalFactors.clear();
  for (const int32_t f : spec.fvFactors) fvLocalFactors.push_back(Position(fvFactorIndices, f));
  fvCovariateValues = spec.fvCovariates;
  result.fCompareSlot = Position(spec.fvFactors, spec.GetCompareFactor());

  // BuildCells returns false only on cancellation.
  if (!BuildCells(result)) return status = result.fStatus = QVRStatus::Cancelled();
  // On an error from the blocks, cells, blocks and L matrix are cleared so that an error result
  // holds none of them; on cancellation they are kept as built so far.
  if (result.fCompareSlot >= 0 && !meansOnly && BuildBlocks(status, result).IsError()) {
    result.fStatus = status;
    if (!status.IsCancelled()) {
      result.fvCells.clear();
      result.fvBlocks.clear();
      result.fLMatrix = MCRectMatrix();
    }
    return status;
  }
  // A means-only request returns its OneCategCompareFactor error here while keeping its cells.
  return status = result.fStatus;
}

// The cells: every category combination of the request's factors (odometer,
// last factor fastest) in a complete design; the combinations observed in the
// data, ascending, in an incomplete one.
bool QVRMarginals::BuildCells(QVREmmeansResult& result) {
  std::vector<std::vector<int32_t>> cells;
  if (fModel.fbCompleteDesign) {
    std::vector<std::vector<int32_t>> categories;
    std::vector<int32_t> free;
    for (size_t f = 0; f < fvLocalFactors.size(); ++f) {
      std::vector<int32_t> list;
      // Every category 0 … size − 1 of each request factor; two factors with 2 and 3 categories
      // give 6 cells.
      for (int32_t c = 0; c < fvFactorSizes[static_cast<size_t>(fvLocalFactors[f])]; ++c) list.push_back(c);
      categories.push_back(std::move(list));
      free.push_back(static_cast<int32_t>(f));
    }
    QVRCombinations odometer(categories, free);
    std::vector<int32_t> cell(fvLocalFactors.size());
    odometer.Reset();
    while (odometer.Next(cell)) cells.push_back(cell);
  } else {
    // Each observed combination is cut down to the request's factors; the set removes duplicates
    // and sorts. For example, (0,1,2) and (0,1,0) over request factors 0 and 1 both become the
    // single cell (0,1).
    std::set<std::vector<int32_t>> observed;
    for (const std::vector<int32_t>& combination : fModel.fvObservedCells) {
      std::vector<int32_t> cell;
      for (const int32_t f : fvLocalFactors) cell.push_back(combination[static_cast<size_t>(f)]);
      observed.insert(std::move(cell));
    }
    cells.assign(observed.begin(), observed.end());
  }

  const int32_t p = static_cast<int32_t>(fModel.fvParameters.size());
  // A cell whose L row is empty keeps its zero-sized row values from sizing, its statistics stay
  // missing, and its fvEta entry stays missing.
  result.fLMatrix.SetNRowsCols(static_cast<int>(cells.size()), p);
  fvEta.assign(cells.size(), kMissing);
  std::vector<double> row;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cancellation is checked once per cell.
    if (IsCancelled()) return false;
    QVREmmeansStats stats;
    stats.fvCategories = cells[i];
    BuildLRow(cells[i], row);
    if (!row.empty()) {
      for (int32_t j = 0; j < p; ++j) result.fLMatrix.SetElem(static_cast<int>(i), j, row[static_cast<size_t>(j)]);
      EstimateCell(row, stats, fvEta[i]);
    }
    result.fvCells.push_back(std::move(stats));
  }
  return true;
}

void QVRMarginals::BuildLRow(const std::vector<int32_t>& cell, std::vector<double>& row) const {
  const std::vector<QVRRegrParameter>& parameters = fModel.fvParameters;
  row.assign(parameters.size(), 0.0);
  // The product of the covariate powers of parameter j.
  const auto covariateProduct = [this](const QVRRegrParameter& parameter) {
    double product = 1.0;
    for (size_t c = 0; c < parameter.fvCovariates.size(); ++c) {
      double value = kMissing;
      for (const auto& [column, v] : fvCovariateValues) {
        if (column == parameter.fvCovariates[c]) value = v;
      }
      const int32_t power = c < parameter.fvCovariateMultiplicities.size() ? parameter.fvCovariateMultiplicities[c] : 1;
      if (MCMV::IsMissing(value)) return kMissing;
      product *= std::pow(value, power);
    }
    return std::isfinite(product) ? product : kMissing;
  };
  // The request's slot of a factor column, −1 outside the request.
  const auto slot = [this](int32_t column) {
    const int32_t position = Position(fvFactorIndices, column);
    return Position(fvLocalFactors, position);
  };

  // The share of the averaged combinations of the model's factors in which
  // a parameter's category combination holds.
  std::function<double(const QVRRegrParameter&)> share;
  std::set<std::vector<int32_t>> averaged;
  if (fModel.fbCompleteDesign) {
    // Every combination counts: 1/k for each factor outside the request,
    // the cell's own category inside it.
    share = [this, &cell, &slot](const QVRRegrParameter& parameter) {
      double s = 1.0;
      for (size_t f = 0; f < parameter.fvFactors.size(); ++f) {
        const int32_t inRequest = slot(parameter.fvFactors[f]);
        if (inRequest >= 0) {
          if (cell[static_cast<size_t>(inRequest)] != parameter.fvCategories[f]) return 0.0;
        } else {
          const int32_t position = Position(fvFactorIndices, parameter.fvFactors[f]);
          s /= position >= 0 ? fvFactorSizes[static_cast<size_t>(position)] : 1;
        }
      }
      return s;
    };
  } else {
    // Only the observed combinations of the model's factors within the cell.
    for (const std::vector<int32_t>& combination : fModel.fvObservedCells) {
      bool inCell = true;
      for (size_t s = 0; s < fvLocalFactors.size() && inCell; ++s) {
        inCell = combination[static_cast<size_t>(fvLocalFactors[s])] == cell[s];
      }
      if (!inCell) continue;
      std::vector<int32_t> key(fvFactorIndices.size(), -1);
      for (const int32_t f : fvModelFactors) key[static_cast<size_t>(f)] = combination[static_cast<size_t>(f)];
      for (const int32_t f : fvLocalFactors) key[static_cast<size_t>(f)] = combination[static_cast<size_t>(f)];
      averaged.insert(std::move(key));
    }
    // A cell with no observed combination gets an empty row and stays unestimated.
    if (averaged.empty()) {
      row.clear();
      return;
    }
    share = [this, &averaged](const QVRRegrParameter& parameter) {
      int64_t matches = 0;
      for (const std::vector<int32_t>& combination : averaged) {
        bool match = true;
        for (size_t f = 0; f < parameter.fvFactors.size() && match; ++f) {
          const int32_t position = Position(fvFactorIndices, parameter.fvFactors[f]);
          match = position >= 0 && combination[static_cast<size_t>(position)] == parameter.fvCategories[f];
        }
        if (match) ++matches;
      }
      return static_cast<double>(matches) / static_cast<double>(averaged.size());
    };
  }

  for (size_t j = 0; j < parameters.size(); ++j) {
    const QVRRegrParameter& parameter = parameters[j];
    // The intercept always counts in full; threshold parameters stay 0.
    if (parameter.IsIntercept()) {
      row[j] = 1.0;
      continue;
    }
    if (parameter.IsThreshold()) continue;
    const double s = share(parameter);
    // Zero-share parameters are skipped before their covariates are looked at, so a missing
    // covariate in such a parameter does not empty the row.
    if (s == 0.0) continue;
    const double product = covariateProduct(parameter);
    // A missing covariate product in a parameter that counts leaves the whole cell unestimated.
    if (MCMV::IsMissing(product)) {
      row.clear();
      return;
    }
    row[j] = s * product;
  }
}

void QVRMarginals::EstimateCell(const std::vector<double>& row, QVREmmeansStats& cell, double& eta) const {
  eta = 0.0;
  // eta = L·β, and its variance is L Σ Lᵀ. The variance is clamped at 0 so that tiny negative
  // round-off still gives a standard error.
  for (size_t j = 0; j < row.size(); ++j) eta += row[j] * fModel.fvEstimates[j];
  const double variance = std::max(fModel.fCovariance.ComputeVSV(row), 0.0);
  if (!std::isfinite(eta) || MCMV::IsMissing(variance) || !std::isfinite(variance)) {
    eta = kMissing;
    return;
  }
  const double se = std::sqrt(variance);
  const QVR::QVREmmeansSpec& spec = fvSpecs[static_cast<size_t>(fCurrentSpec)];
  // On the transformed scale, the mean, standard error and Wald limits stay on the linear
  // predictor.
  if (spec.fScale == QVR::EmmeansScale::Transformed) {
    cell.fMean = eta;
    cell.fStdError = se;
    if (!MCMV::IsMissing(fZ)) {
      cell.fLower = eta - fZ * se;
      cell.fUpper = eta + fZ * se;
    }
    return;
  }
  const auto inverse = [this](double x) {
    const double mu = fpLink->InverseLink(x, nullptr);
    return std::isfinite(mu) ? mu : kMissing;
  };
  cell.fMean = inverse(eta);
  if (MCMV::IsMissing(cell.fMean)) return;
  const double d = fpLink->Derivative(cell.fMean, nullptr);
  // The error is moved to the mean's scale by dividing by the link's derivative at the mean: with
  // se 0.2 and derivative 0.5, it becomes 0.4. A derivative that is zero, missing or not finite
  // leaves the error missing.
  if (!MCMV::IsMissing(d) && d != 0.0 && std::isfinite(d)) cell.fStdError = se / std::fabs(d);
  if (MCMV::IsMissing(fZ)) return;
  // The limits are the back-transformed limits of eta, not the mean plus or minus z times its
  // standard error.
  double lower = inverse(eta - fZ * se);
  double upper = inverse(eta + fZ * se);
  // A decreasing link turns the interval around.
  if (!MCMV::IsMissing(lower) && !MCMV::IsMissing(upper) && lower > upper) std::swap(lower, upper);
  cell.fLower = lower;
  cell.fUpper = upper;
}

QVRStatus& ComputeAllEmmeans(QVRStatus& status, QVRMarginalsModel model, QVR::QVRWarningList& warnings,
                             std::vector<QVREmmeansResult>& results) {
  QVRMarginals marginals(std::move(model), warnings);
  marginals.Validate();
  // One default result per request; a cancellation leaves the later ones at their defaults.
  results.assign(static_cast<size_t>(marginals.GetNSpecs()), QVREmmeansResult());
  for (int32_t i = 0; i < marginals.GetNSpecs(); ++i) {
    // Per-request errors stay in their results, and only a cancellation stops the loop; otherwise
    // the returned status is reset to success.
    if (marginals.Compute(status, i, results[static_cast<size_t>(i)]).IsCancelled()) return status;
  }
  return status = QVRStatus();
}

void QVRMarginals::Display(const MCComponentDisplay::DisplayContext& display) const {
  if (!display.IsOn()) return;
  display.DisplayStart("QVRMarginals");
  for (const QVR::QVREmmeansSpec& spec : fvSpecs) spec.Display(display);
  display.DisplayI("Number of emmeans specifications", GetNSpecs());
  display.DisplayB("True if model design is complete", fModel.fbCompleteDesign);
  display.DisplayI("Current emmeans specification index", fCurrentSpec);
  display.DisplayIV("Factor indices", fvFactorIndices);
  display.DisplayI("Number of factors", static_cast<int64_t>(fvFactorIndices.size()));
  display.DisplayIV("Categories for each factor", fvFactorSizes);
  display.DisplayIV("Local factor and covariate indices", fvLocalFactors);
  display.DisplaySM("Covariance matrix of parameter estimates:", fModel.fCovariance);
  display.DisplayD("Percentile of t-distribution", fZ);
  display.DisplayS("Statistical test type", QVR::DisplayText(QVR::StatTestType::ChiSquare));
  // Only the first request's adjustment type is written.
  if (!fvSpecs.empty()) display.DisplayS("p-Adjustment method type", QVR::DisplayText(fvSpecs[0].fPAdjustType));
  display.DisplayEnd("QVRMarginals");
}
