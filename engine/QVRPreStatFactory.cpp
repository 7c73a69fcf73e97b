/*
 * Builds the weighted least-squares start of an iterative fit. Each pass turns every valid
 * design-matrix row into a working response z and weight w, either from the data alone (no β) or
 * from a given β. It accumulates the cross-products of [x, z] weighted by w, and X'ΩX weighted by
 * frequency × omega. Regressing z on x then gives β, the rank and the redundancy set. Multinomial
 * models take no pass: their thresholds come from cumulative category proportions. The closed-form
 * factory replaces the working values with y − offset and a weight that does not depend on β.
 */
#include "engine/QVRPreStatFactory.h"

#include <cmath>

#include "engine/QVRDesignMatrix.h"
#include "engine/QVRSettings.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
// A link result counts only when its status is 0 and the value is not missing.
inline bool Usable(double value, uint32_t status) { return status == 0 && !MCMV::IsMissing(value); }
} // namespace

QVRPreStatFactory::QVRPreStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fbBinomial(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Binomial),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()) {}

bool QVRPreStatFactory::WorkingValues(const QVRDesignMatrixRow& row, const double* beta, double phi, double& z,
                                      double& w, bool& valid) const {
  const IQVRLinkFunc& link = *fFamily.fpLink;
  const double y = fbBinomialSingle ? fSettings.TransformResponse(row.fDependent) : row.fDependent;
  double mu = 0.0;
  double eta = 0.0;
  uint32_t s = 0;
  // Without β the mean comes from the data. For binomial with m trials, μ = (m·y + 0.5)/(m + 1):
  // with m = 1, y = 0 gives 0.25 and y = 1 gives 0.75, so the link is never taken at 0 or 1.
  if (beta == nullptr) {
    if (fbBinomial) {
      const double m = fbBinomialSingle ? 1.0 : row.fTrials;
      mu = (m * y + 0.5) / (m + 1.0);
    } else {
      mu = y;
    }
    eta = link.Link(mu, &s);
    if (!Usable(eta, s)) return false;
  } else {
    eta = row.fOffset;
    const double* x = row.fvEffectValues.data();
    for (size_t j = 0; j < row.fvEffectValues.size(); ++j) eta += x[j] * beta[j];
    mu = link.InverseLink(eta, &s);
    if (!Usable(mu, s)) return false;
  }
  // valid is set before the checks below, so a binomial record with a probability mean still
  // counts as valid when its weight cannot be formed.
  valid = fbBinomial && mu >= 0.0 && mu <= 1.0;
  const double v = fFamily.fpVariance->Variance(mu);
  const double g1 = link.Derivative(mu, &s);
  // The weight needs a positive variance, a usable nonzero link derivative g′ and φ > 0; 1/g′²
  // must also be positive and finite, which rejects g′ so large or so small that its square
  // underflows or overflows.
  if (MCMV::IsMissing(v) || !(v > 0.0) || !Usable(g1, s) || g1 == 0.0 || !(phi > 0.0)) return false;
  const double inv = 1.0 / g1;
  if (!(inv * inv > 0.0) || !std::isfinite(inv * inv)) return false;
  // z = (y − μ)g′ + η − offset; at the start of a non-binomial fit μ = y, so it reduces to η −
  // offset. Example: identity link, y = 3, offset 1 gives z = 2.
  z = (beta != nullptr || fbBinomial) ? (y - mu) * g1 + eta - row.fOffset : eta - row.fOffset;
  // The weight is w = f·ω/(V(μ)·g′²·φ).
  w = row.fFreqWeight * row.fOmegaWeight * inv * inv / (v * phi);
  valid = true;
  return true;
}

// Closed form: no link or variance is used, each record regresses y − offset on x with weight
// f·ω/φ, and β is ignored.
bool QVRClosedFormFactory::WorkingValues(const QVRDesignMatrixRow& row, const double*, double phi, double& z,
                                         double& w, bool& valid) const {
  if (!(phi > 0.0)) return false;
  z = row.fDependent - row.fOffset;
  w = row.fFreqWeight * row.fOmegaWeight / phi;
  valid = true;
  return true;
}

QVRStatus& QVRPreStatFactory::Pass(QVRStatus& status, const double* beta, double phi) {
  status = QVRStatus();
  const int32_t p = fDesignMatrix.GetParamSize();
  if (fDesignMatrix.IsMultinomial() || !fFamily.IsComplete()) return status = QVRStatus(ErrorCode::InternalError, false);
  // The SSCP matrix has p + 1 rows, the last for z, so solving it regresses z on the p predictors;
  // fvXZ holds the row [x, z].
  fSSCP.SetNRows(p + 1);
  fXOmegaX.SetNRows(p);
  fvXZ.assign(static_cast<size_t>(p) + 1, 0.0);
  fNBadRecords = 0;
  fNInvalidRows = 0;
  int32_t nValid = 0;
  if (!fDesignMatrix.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  MCStopProcessor* stop = fSettings.GetStopProcessor();
  while (fDesignMatrix.NextRow(status, fRow)) {
    if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
    if (fRow.fbInvalid) {
      ++fNInvalidRows;
      continue;
    }
    double z = 0.0;
    double w = 0.0;
    bool valid = false;
    const bool used = WorkingValues(fRow, beta, phi, z, w, valid);
    if (valid) {
      ++nValid;
    } else {
      ++fNBadRecords;
    }
    // A record that WorkingValues rejects has already been counted above, as valid or bad, but
    // adds nothing to the matrices.
    if (!used) continue;
    std::copy(fRow.fvEffectValues.begin(), fRow.fvEffectValues.end(), fvXZ.begin());
    fvXZ[static_cast<size_t>(p)] = z;
    fSSCP.UpdateXX(fvXZ, w);
    // X'ΩX takes only the first p entries and the weight f·ω, without the link, the variance or φ.
    fXOmegaX.UpdateXX(std::span<const double>(fvXZ.data(), static_cast<size_t>(p)),
                      fRow.fFreqWeight * fRow.fOmegaWeight);
  }
  if (status.IsError()) return status;
  // Any invalid row fails the pass before the regression is run.
  if (fNInvalidRows > 0) return status = QVRStatus(ErrorCode::InvalidRecordsOverflow, false);
  // This fails only when no record was valid and at least one was bad.
  if (nValid == 0 && fNBadRecords > 0) return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  // The singularity tolerance decides redundancy; fvBeta and fRedundancy are filled, and a
  // negative rank is an internal error.
  fRank = fSSCP.GetRegCoeffs(fSettings.GetSingularTol(), fvBeta, &fRedundancy);
  if (fRank < 0) return status = QVRStatus(ErrorCode::InternalError, false);
  // The set is resized to the p parameters, since it comes from the (p + 1)-row matrix.
  fRedundancy.Resize(p);
  return status;
}

QVRStatus& QVRPreStatFactory::InitialBeta(QVRStatus& status, double phi) { return Pass(status, nullptr, phi); }

QVRStatus& QVRPreStatFactory::ComputeAt(QVRStatus& status, std::span<const double> beta, double phi) {
  if (static_cast<int32_t>(beta.size()) != fDesignMatrix.GetParamSize())
    return status = QVRStatus(ErrorCode::InternalError, false);
  return Pass(status, beta.data(), phi);
}

MCSymMatrix QVRPreStatFactory::GetInitialHessian() const {
  MCSymMatrix hessian;
  // The initial Hessian is the SSCP matrix without its z row, the w-weighted X'WX of the last
  // pass.
  fSSCP.ExtractFirstNRows(fSSCP.GetNRows() - 1, hessian);
  return hessian;
}

QVRStatus& QVRPreStatFactory::MultinomialInitialBeta(QVRStatus& status) {
  status = QVRStatus();
  if (!fDesignMatrix.IsMultinomial() || !fFamily.fpLink) return status = QVRStatus(ErrorCode::InternalError, false);
  const std::vector<double>& weighted = fDesignMatrix.GetFactorCounts().GetDepWeighted();
  const std::vector<int32_t>& categories = fDesignMatrix.GetResponseCategories();
  double total = 0.0;
  // total sums the weighted counts of the listed response categories, indexed by their codes.
  for (const int32_t code : categories) total += weighted[code];
  const int32_t t = fDesignMatrix.GetNThresholds();
  fvBeta.assign(static_cast<size_t>(fDesignMatrix.GetParamSize()), 0.0);
  double cumulative = 0.0;
  // Threshold j is the link of the cumulative proportion up to category j. With weighted counts
  // 20, 30, 50 and two thresholds, θ₁ = g(0.2) and θ₂ = g(0.5); every other parameter starts at 0.
  for (int32_t j = 0; j < t; ++j) {
    cumulative += weighted[categories[j]];
    uint32_t s = 0;
    const double theta = fFamily.fpLink->Link(cumulative / total, &s);
    if (!Usable(theta, s)) return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
    fvBeta[j] = theta;
  }
  // The redundancy set is rebuilt with all p bits set.
  fRedundancy = MCBitSet(fDesignMatrix.GetParamSize(), true);
  return status;
}
