#include "frontend/tables/KVLTableParameterEstimates.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableParameterEstimates {
namespace {

// How the profile-likelihood search for one bound ended.
enum class BoundState { Found, Failed, MaxIterations };

struct Columns {
  BpCategory* fpB = nullptr;
  BpCategory* fpSE = nullptr;
  BpCategory* fpLower = nullptr;
  BpCategory* fpUpper = nullptr;
  BpCategory* fpChi = nullptr;
  BpCategory* fpDF = nullptr;
  BpCategory* fpSig = nullptr;
  BpCategory* fpExpB = nullptr;
  BpCategory* fpExpLower = nullptr;
  BpCategory* fpExpUpper = nullptr;
};

// exp(x) as shown: missing for a missing x, and missing with a footnote when
// it exceeds the largest double.
void ExpCell(BpCategory& row, BpCategory& column, double x) {
  if (MCMV::IsMissing(x)) {
    row.Cell(column, BpNumber(MCMV::gMissingValue, BpProcedure::Coefficient()));
    return;
  }
  const double e = std::exp(x);
  if (std::isfinite(e)) {
    row.Cell(column, BpNumber(e, BpProcedure::Coefficient()));
  } else {
    row.Cell(column, BpNumber(MCMV::gMissingValue, BpProcedure::Coefficient()));
    row.CellNote(column, "Set to system missing due to overflow");
  }
}

void BoundNote(BpCategory& row, BpCategory& column, const std::vector<BoundState>& states, int position) {
  if (position >= static_cast<int>(states.size())) return;
  switch (states[static_cast<size_t>(position)]) {
    case BoundState::Failed: row.CellNote(column, "Unable to compute PLCI estimate ..."); break;
    case BoundState::MaxIterations: row.CellNote(column, "Maximum iterations for PLCI estimate ..."); break;
    case BoundState::Found: break;
  }
}

// The scale's footnote. A GEE model estimates its scale (normal, gamma,
// inverse Gaussian under the MLE method) as the Pearson statistic over its
// degrees of freedom; other families keep the independence model's scale.
const char* ScaleNote(const QVR::QVRSettings& settings) {
  if (settings.IsGEE() && settings.IsFreeScaleEstimated()) return "Scale based on Pearson";
  switch (settings.GetScaleType()) {
    case QVR::ScaleType::MLE: return "Scale based on MLE";
    case QVR::ScaleType::Deviance: return "Scale based on Deviance";
    case QVR::ScaleType::Pearson: return "Scale based on Pearson";
    case QVR::ScaleType::Fixed: return "Scale fixed at the given value";
  }
  return "";
}

// How each profile-likelihood search ended, from the component's statuses:
// found, stopped at the iteration limit (its last value shown), or failed.
// The states are by row of the statistics (parameters, scale, k); the
// searches by interval, whose last one is the scale's or k's.
void ProfileStates(const QVROutputStats& stats, int p, std::vector<BoundState>& lower,
                   std::vector<BoundState>& upper) {
  const auto state = [](const QVR::QVRStatus& status, double limit) {
    if (status.HasCode(QVR::ErrorCode::LoopIterLargeMaxIter)) return BoundState::MaxIterations;
    return MCMV::IsMissing(limit) ? BoundState::Failed : BoundState::Found;
  };
  lower.clear();
  upper.clear();
  for (size_t i = 0; i < stats.fParamStats.size(); ++i) {
    const QVRRegrParameterStats& s = stats.fParamStats[i];
    const size_t interval = std::min(i, static_cast<size_t>(p));
    const bool have = interval < stats.fvPLCIStatuses.size();
    const QVR::QVRStatus ok;
    lower.push_back(state(have ? stats.fvPLCIStatuses[interval].first : ok, s.fLower));
    upper.push_back(state(have ? stats.fvPLCIStatuses[interval].second : ok, s.fUpper));
  }
}

// The row of the scale or k: the full statistics when estimated by maximum
// likelihood, the value alone otherwise.
void AncillaryRow(BpCategory& row, const Columns& c, const QVRRegrParameterStats& s, bool estimated) {
  row.Cell(*c.fpB, BpNumber(s.fEstimate, BpProcedure::Coefficient()));
  if (!estimated) return;
  row.Cell(*c.fpSE, BpNumber(s.fStdError, BpProcedure::CoefficientSE()));
  row.Cell(*c.fpLower, BpNumber(s.fLower, BpProcedure::Coefficient()));
  row.Cell(*c.fpUpper, BpNumber(s.fUpper, BpProcedure::Coefficient()));
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  const QVR::QVRSettings& settings = context.fSettings;
  const int p = context.GetNParameters();
  if (!context.Prints(KVLPrintOption::Solution) || static_cast<int>(stats.fParamStats.size()) < p + 1) {
    return nullptr;
  }
  const bool profile = settings.GetCIType() == QVR::CIType::Profile;
  const bool exponentiated = context.fSpecs.IsExponentiated();
  const std::string level = KVLTableLabels::PercentText(context.fSpecs.GetCILevel());

  BpPivotTable& table = procedure.PivotTable("ParameterEstimates", "Parameter Estimates");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  Columns c;
  c.fpB = &cols.Category("B");
  c.fpSE = &cols.Category("Std. Error");
  BpGroup& interval = cols.Group(BpString(
      profile ? "^1 Profile Likelihood Confidence Interval" : "^1 Wald Confidence Interval", {level}));
  c.fpLower = &interval.Category("Lower");
  c.fpUpper = &interval.Category("Upper");
  BpGroup& test = cols.Group("Hypothesis Test");
  c.fpChi = &test.Category("Wald Chi-Square");
  c.fpDF = &test.Category("df");
  c.fpSig = &test.Category("Sig.");
  if (exponentiated) {
    c.fpExpB = &cols.Category("Exp(B)");
    BpGroup& expInterval = cols.Group(BpString(profile ? "^1 Profile Likelihood Confidence Interval for Exp(B)"
                                                       : "^1 Wald Confidence Interval for Exp(B)",
                                               {level}));
    c.fpExpLower = &expInterval.Category("Lower");
    c.fpExpUpper = &expInterval.Category("Upper");
  }

  // Profile bounds that were not found, by interval (the scale or k estimated
  // by maximum likelihood has the interval after the parameters).
  std::vector<BoundState> lowerBounds;
  std::vector<BoundState> upperBounds;
  if (profile) ProfileStates(stats, p, lowerBounds, upperBounds);
  const std::vector<BpCategory*> paramRows = context.AddParameters(rows, [](int) { return true; });
  for (int j = 0; j < p; ++j) {
    const QVRRegrParameterStats& s = stats.fParamStats[static_cast<size_t>(j)];
    BpCategory& row = *paramRows[static_cast<size_t>(j)];
    if (s.fbRedundant) {
      // Aliased with earlier parameters: fixed at 0 and not estimated.
      row.Cell(*c.fpB, BpNumber(0.0, BpProcedure::Coefficient()));
      row.CellNote(*c.fpB, "Parameter is redundant");
      row.Cell(*c.fpDF, BpNumber(0.0, BpProcedure::Count()));
      if (exponentiated) row.Cell(*c.fpExpB, BpNumber(1.0, BpProcedure::Coefficient()));
      continue;
    }
    row.Cell(*c.fpB, BpNumber(s.fEstimate, BpProcedure::Coefficient()));
    row.Cell(*c.fpSE, BpNumber(s.fStdError, BpProcedure::CoefficientSE()));
    row.Cell(*c.fpLower, BpNumber(s.fLower, BpProcedure::Coefficient()));
    row.Cell(*c.fpUpper, BpNumber(s.fUpper, BpProcedure::Coefficient()));
    row.Cell(*c.fpChi, BpNumber(s.fChiSquare, BpProcedure::GeneralStat()));
    row.Cell(*c.fpDF, BpNumber(s.fDF, BpProcedure::Count()));
    row.Cell(*c.fpSig, BpNumber(s.fSig, BpProcedure::Significance()));
    if (profile) {
      BoundNote(row, *c.fpLower, lowerBounds, j);
      BoundNote(row, *c.fpUpper, upperBounds, j);
    }
    if (exponentiated) {
      ExpCell(row, *c.fpExpB, s.fEstimate);
      ExpCell(row, *c.fpExpLower, s.fLower);
      ExpCell(row, *c.fpExpUpper, s.fUpper);
    }
  }

  // The ancillary parameters follow the regression parameters: the scale,
  // then the negative binomial k.
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
      static_cast<int>(stats.fParamStats.size()) > p + 1) {
    // A GEE model keeps k from its independence model: its value alone.
    const bool estimated = settings.GetDistParamType() == QVR::DistParamType::MLE && !settings.IsGEE();
    BpCategory& k = rows.Category("(Negative binomial)");
    AncillaryRow(k, c, stats.fParamStats[static_cast<size_t>(p + 1)], estimated);
    if (estimated && profile) {
      BoundNote(k, *c.fpLower, lowerBounds, p + 1);
      BoundNote(k, *c.fpUpper, upperBounds, p + 1);
    }
  }
  // A GEE model's scale is a moment estimate: its value alone.
  const bool scaleEstimated = settings.GetScaleType() == QVR::ScaleType::MLE && !settings.IsGEE();
  BpCategory& scale = rows.Category("(Scale)");
  AncillaryRow(scale, c, stats.fParamStats[static_cast<size_t>(p)], scaleEstimated);
  scale.CellNote(*c.fpB, ScaleNote(settings));
  if (scaleEstimated && profile) {
    BoundNote(scale, *c.fpLower, lowerBounds, p);
    BoundNote(scale, *c.fpUpper, upperBounds, p);
  }
  return &table;
}

} // namespace KVLTableParameterEstimates
