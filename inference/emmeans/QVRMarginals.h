// The estimated marginal means of a fitted model: for every request of the
// settings, the mean of the response in each cell of the request's factors,
// averaged over the model's other factors with the covariates held at fixed
// values, on the scale of the response ("Original", through the inverse link)
// or of the linear predictor ("Transformed"); and, when the request compares
// the levels of one of its factors, the contrasts of those levels within each
// combination of its other factors, with their individual tests, a
// multiple-comparison adjustment and the Wald test of all contrasts together.
//
// Cells and their L rows (l′β is the cell's linear predictor, β the
// parameters in the component's order):
//   complete design (every category combination of every effect observed):
//     the cells are all combinations of the request's categories, the last
//     factor varying fastest; every combination of the other factors counts
//     equally, so a parameter of an effect with category combination c gets
//     Π over the effect's factors (1/k_f outside the request, [c_f = cell_f]
//     inside it) times the product of its covariates' values;
//   incomplete design: the cells are the combinations of the request's
//     categories observed in the data, in ascending order, and l is the
//     average of the design rows of the combinations of the model's factors
//     observed within the cell (so a mean never needs an unobserved cell).
// The intercept's coefficient is 1.
//
// Estimates of a cell with η = l′β and v = l′Σl (negative v taken as 0):
//   Transformed  η, √v, η ∓ z√v
//   Original     μ = g⁻¹(η), √v/|g′(μ)| (delta method), g⁻¹(η ∓ z√v) ordered
// with z = Φ⁻¹(1/2 + level/2). A missing inverse or derivative leaves the
// values that need it missing.
//
// Contrasts (QVRContrastGenerator) apply to the cell means of the request's
// scale: their covariance is LΣL′ for the linear predictors and D LΣL′ D with
// D = diag(dμ/dη) for the means. Each combination of the other factors is one
// family of m comparisons (k(k − 1)/2 pairs for the pairwise contrast, the
// number of rows otherwise); the adjustments are those of QVRModelTests and,
// for the sequential methods, QVRSequentialAdjust.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/QVRCancelChecker.h"
#include "engine/settings/QVREmmeansSpec.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCMV.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/emmeans/QVREmmeansResult.h"

namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

// What the means are computed from: the fitted model as its component
// reports it. An ordinary and a repeated-measures component fill it alike,
// each with its own estimates and covariance.
struct QVRMarginalsModel {
  const QVR::QVRSettings* fpSettings = nullptr;  // requests, factors, covariates, link, level (not owned)
  std::vector<QVRRegrParameter> fvParameters;    // what each parameter stands for
  std::vector<double> fvEstimates;               // β, original scale, redundant ones 0
  MCSymMatrix fCovariance;                       // of β; zero rows for redundant parameters
  std::vector<double> fvCovariateMeans;          // one per covariate of the settings, in their order
  double fLinkParameter = MCMV::gMissingValue;   // the link's parameter as fitted
  bool fbCompleteDesign = true;
  // Incomplete design: the category combinations of the settings' factors
  // (in settings order) observed among the fitted records.
  std::vector<std::vector<int32_t>> fvObservedCells;
  QVR::QVRCancelChecker* fpCancelChecker = nullptr;  // may be null (not owned)
};

class QVRMarginals {
 public:
  // Copies the requests; warnings of the requests are appended to `warnings`
  // (which must outlive the engine), each with the request's index as its
  // first integer detail.
  QVRMarginals(QVRMarginalsModel model, QVR::QVRWarningList& warnings);
  ~QVRMarginals();
  QVRMarginals(const QVRMarginals&) = delete;
  QVRMarginals& operator=(const QVRMarginals&) = delete;

  // Checks every request once (see the source): its status, its covariate
  // values (a missing one becomes the mean, and every covariate of the model
  // it does not name is added at its mean) and its metric.
  void Validate();
  // The result of request `index`: InvalidEmmeansIndex (error, detail 0 the
  // index) outside the list; a request whose status is an error gets no
  // cells, except that a compared factor with one level
  // (OneCategCompareFactor) keeps the cells and has no contrasts; a stop of
  // the host gives the cancelled status.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, int32_t index, QVREmmeansResult& result);

  int32_t GetNSpecs() const { return static_cast<int32_t>(fvSpecs.size()); }
  const QVR::QVREmmeansSpec& GetSpec(int32_t i) const { return fvSpecs[static_cast<size_t>(i)]; }
  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  // The cells of the current request and their L rows.
  bool BuildCells(QVREmmeansResult& result);
  void BuildLRow(const std::vector<int32_t>& cell, std::vector<double>& row) const;
  // The cell's mean, standard error and limits on the request's scale; η
  // (missing when it cannot be computed).
  void EstimateCell(const std::vector<double>& row, QVREmmeansStats& cell, double& eta) const;
  // The contrasts of the current request, block by block.
  QVR::QVRStatus& BuildBlocks(QVR::QVRStatus& status, QVREmmeansResult& result);
  // The tests of one block's contrast rows and of all of them together.
  void TestBlock(const QVREmmeansResult& result, QVREmmeansBlock& block) const;
  void Warn(QVREmmeansResult& result, QVR::ErrorCode code);
  bool IsCancelled() const;

  QVRMarginalsModel fModel;
  QVR::QVRWarningList& fvWarnings;
  std::unique_ptr<IQVRLinkFunc> fpLink;
  std::vector<QVR::QVREmmeansSpec> fvSpecs;       // "Emmeans specifications"
  std::vector<QVR::QVRStatus> fvSpecStatus;       // one per request
  bool fbValidated = false;
  int32_t fCurrentSpec = -1;                      // "Current emmeans specification index"
  std::vector<int32_t> fvFactorIndices;           // "Factor indices": the settings' factor columns
  std::vector<int32_t> fvFactorSizes;             // their numbers of categories
  std::vector<int32_t> fvModelFactors;            // positions of the factors that occur in effects
  std::vector<int32_t> fvLocalFactors;            // the current request's factors as positions
  double fZ = MCMV::gMissingValue;                // "Percentile of t-distribution" (normal here)
  double fConfidenceLevel = MCMV::gMissingValue;
  // The linear predictors of the current request's cells (the result keeps
  // the means of the request's scale).
  std::vector<double> fvEta;
  // Covariate values of the current request, by record column.
  std::vector<std::pair<int32_t, double>> fvCovariateValues;
};

// Every request of the model's settings in order, through one engine: the
// results keep their request's index. Stops at a stop of the host (the
// cancelled status); otherwise success, each request carrying its own status.
QVR::QVRStatus& ComputeAllEmmeans(QVR::QVRStatus& status, QVRMarginalsModel model, QVR::QVRWarningList& warnings,
                                  std::vector<QVREmmeansResult>& results);
