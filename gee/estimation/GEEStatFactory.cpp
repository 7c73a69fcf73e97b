/*
 * Runs one pass over the subjects at given β, R and φ, summing the gradient, the information and
 * the Pearson statistic, and on request the robust middle matrix and the quasi-likelihood under
 * independence. Compute repairs R, clears the sums and reads each subject through the reader. The
 * unit builder standardizes the subject's records at β, and AddSubject whitens them with the
 * Cholesky factor of the subject's block of R and adds rank updates. The compact sums are then
 * expanded over the active set. SetRedundancy and SetK change what later passes accumulate, so
 * they go before Compute.
 */
#include "gee/estimation/GEEStatFactory.h"

#include <algorithm>

#include "engine/settings/QVRSettings.h"
#include "gee/subjects/GEEDense.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
constexpr double kPositiveDefiniteTol = 1e-12;
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
} // namespace

// The quasi-likelihood comes from the kernel function when the log-likelihood type is Kernel or
// the distribution is binomial, and otherwise from minus half the family deviance; QBetaI stays
// missing until a middle pass forms it.
GEEStatFactory::GEEStatFactory(const QVR::QVRSettings& settings, GEEDesignMatrix& design)
    : fSettings(settings),
      fReader(design),
      fUnits(settings, design),
      fpQuasi(CreateQuasiLikeliHoodFunc(settings.GetDistType(), settings.GetDistParam())),
      fbKernelQuasi(settings.GetLLFuncType() == QVR::LogLikeType::Kernel ||
                    settings.GetDistType() == QVR::DistributionType::Binomial),
      fQBetaI(MCMV::gMissingValue) {}

void GEEStatFactory::SetRedundancy(const MCBitSet& nonRedundant) { fUnits.SetActive(&nonRedundant); }

// When the unit builder rejects k, the quasi-likelihood function keeps its old parameter and false
// is returned.
bool GEEStatFactory::SetK(double k) {
  if (!fUnits.SetK(k)) return false;
  if (fpQuasi) fpQuasi->SetParameter(k);
  return true;
}

QVRStatus& GEEStatFactory::Compute(QVRStatus& status, std::span<const double> beta, const MCSymMatrix& r,
                                   double phi, bool middle) {
  status = QVRStatus();
  const QVRActiveSet& active = fUnits.GetActive();
  // β must have exactly one entry per active parameter and R at least one row; anything else is an
  // internal error before any subject is read.
  const int32_t p = active.GetParamSize();
  if (!fUnits.IsComplete() || static_cast<int32_t>(beta.size()) != p || r.GetNRows() < 1)
    return status = QVRStatus(ErrorCode::InternalError, false);
  // R made positive definite: a correlation matrix that is not would make
  // a subject's working covariance singular.
  MCSymMatrix repaired(r);
  fbRChanged = false;
  if (!repaired.TransformToPositiveDefinite(kPositiveDefiniteTol, fbRChanged))
    return status = QVRStatus(ErrorCode::InternalError, false);
  // The order of the repaired R bounds the unit indices a subject may use; AddSubject rejects any
  // subject whose index reaches it.
  fROrder = repaired.GetNRows();
  fvR.resize(static_cast<size_t>(fROrder) * fROrder);
  for (int32_t j = 0; j < fROrder; ++j) {
    for (int32_t k = 0; k < fROrder; ++k) fvR[static_cast<size_t>(j) * fROrder + k] = repaired.GetElem(j, k);
  }

  const int32_t m = active.Size();
  fGradient.Reset(p, m);
  fHessian.Reset(p, m);
  // M is cleared only on a middle pass, so a plain pass leaves the last middle pass's M in place.
  if (middle) fMiddle.Reset(p, m);
  fU.setZero(m);
  fPearson = 0.0;
  fNBadRecords = 0;
  fNValidRecords = 0;
  fDeviance = 0.0;
  fQBetaI = MCMV::gMissingValue;
  // Multinomial families never form QBetaI; with a fixed scale the quasi-likelihood uses the fixed
  // value, otherwise 1.
  const bool quasi = middle && !fUnits.GetFamily().fbMultinomial;
  if (quasi && fpQuasi) {
    fpQuasi->Reset();
    fpQuasi->SetScale(fSettings.GetScaleType() == QVR::ScaleType::Fixed ? fSettings.GetScaleValue() : 1.0);
  }
  // Needs the function its form uses; once a subject fails a term, quasiValid stays false for the
  // rest of the pass.
  bool quasiValid = quasi && (fbKernelQuasi ? fpQuasi != nullptr : fUnits.GetFamily().fpDeviance != nullptr);
  if (quasiValid && !fbKernelQuasi) fUnits.GetFamily().fpDeviance->Reset();

  MCStopProcessor* stop = fSettings.GetStopProcessor();
  if (!fReader.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  while (fReader.Next(status, fSubject)) {
    // The stop request is checked before each subject, so a cancelled pass leaves partial sums.
    if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
    fUnits.Build(fSubject, beta, true, fSubjectUnits);
    fNBadRecords += fSubjectUnits.fNInvalid;
    // A subject without units adds nothing beyond its invalid records, which are already counted.
    if (fSubjectUnits.fNUnits == 0) continue;
    // A subject whose unit indices reach past R, or whose R_s is not positive definite, moves its
    // valid records into the bad count and adds nothing.
    if (!AddSubject(fSubjectUnits, fSubject.fWeight, phi, middle)) {
      fNBadRecords += fSubjectUnits.fNValid;
      continue;
    }
    fNValidRecords += fSubjectUnits.fNValid;
    for (int32_t j = 0; j < fSubjectUnits.fNUnits; ++j) {
      const double e = fSubjectUnits.fvResidual[static_cast<size_t>(j)];
      // Multinomial residuals take the subject's weight, others each unit's frequency; for example
      // f = 2 and ẽ = 1.5 add 4.5.
      const double f = fUnits.GetFamily().fbMultinomial ? fSubject.fWeight
                                                         : fSubjectUnits.fvFreq[static_cast<size_t>(j)];
      fPearson += f * e * e;
    }
    if (quasiValid) quasiValid = AddQuasiLikelihood(fSubjectUnits);
  }
  if (status.IsError()) return status;
  if (fNValidRecords == 0) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  // The compact gradient sum is copied in before Finish expands both sums over the active set.
  fGradient.Compact() = fU;
  fGradient.Finish(active);
  fHessian.Finish(active);
  if (middle) fMiddle.Finish(active);
  if (quasiValid) {
    const double phiQ = fSettings.GetScaleType() == QVR::ScaleType::Fixed ? fSettings.GetScaleValue() : 1.0;
    // Deviance form: a deviance of 10 with φ = 1 gives QBetaI = 10 / (−2) = −5.
    fQBetaI = fbKernelQuasi ? fpQuasi->GetValue() : fDeviance / (-2.0 * phiQ);
  }
  return status;
}

bool GEEStatFactory::AddQuasiLikelihood(const GEESubjectUnits& units) {
  // The quasi-likelihood under independence at the estimates: the kernel
  // terms, or minus half the deviance. A term that cannot be formed leaves
  // QBetaI missing.
  for (int32_t j = 0; j < units.fNValid; ++j) {
    const size_t k = static_cast<size_t>(j);
    const double value =
        fbKernelQuasi ? (fpQuasi ? fpQuasi->AddKernel(units.fvY[k], units.fvMu[k], units.fvFreq[k], units.fvOmega[k], 1.0)
                                 : MCMV::gMissingValue)
                      : fUnits.GetFamily().fpDeviance->AddRecord(units.fvMu[k], units.fvY[k], units.fvFreq[k],
                                                                 units.fvOmega[k], 1.0);
    if (MCMV::IsMissing(value)) return false;
    if (!fbKernelQuasi) fDeviance = value;
  }
  return true;
}

bool GEEStatFactory::AddSubject(const GEESubjectUnits& units, double f, double phi, bool middle) {
  const int32_t n = units.fNUnits;
  const int32_t m = units.fNCompact;
  for (int32_t j = 0; j < n; ++j) {
    if (units.fvIndex[static_cast<size_t>(j)] >= fROrder) return false;
  }
  // R_s and its factor.
  fvRs.resize(static_cast<size_t>(n) * n);
  // Only the lower triangle (k ≤ j) is copied, from R at the subject's unit indices; units at
  // indices 0 and 2 take R(0,0), R(2,0) and R(2,2).
  for (int32_t j = 0; j < n; ++j) {
    const size_t rj = static_cast<size_t>(units.fvIndex[static_cast<size_t>(j)]) * fROrder;
    for (int32_t k = 0; k <= j; ++k)
      fvRs[static_cast<size_t>(j) * n + k] = fvR[rj + static_cast<size_t>(units.fvIndex[static_cast<size_t>(k)])];
  }
  if (!GEEDense::Cholesky(fvRs.data(), n)) return false;
  // W = L⁻¹D̃ and w = L⁻¹ẽ.
  fvW.assign(units.fvDerivative.begin(), units.fvDerivative.begin() + static_cast<std::ptrdiff_t>(n) * m);
  fvE.assign(units.fvResidual.begin(), units.fvResidual.begin() + n);
  GEEDense::ForwardSolve(fvRs.data(), n, fvW.data(), m);
  GEEDense::ForwardSolve(fvRs.data(), n, fvE.data(), 1);
  const Eigen::Map<const RowMajor> w(fvW.data(), n, m);
  const Eigen::Map<const Eigen::VectorXd> e(fvE.data(), n);
  // Every term of this subject is scaled by f/φ; f = 3 and φ = 1.5 give c = 2.
  const double c = f / phi;
  fHessian.Compact().selfadjointView<Eigen::Lower>().rankUpdate(w.transpose(), c);
  if (!middle) {
    fU.noalias() += c * (w.transpose() * e);
    return true;
  }
  // u = W′w is the subject's unscaled score; M gains (f/φ²)uu′, so f = 1 and φ = 2 weight it by
  // 0.25.
  const Eigen::VectorXd u = w.transpose() * e;
  fU.noalias() += c * u;
  fMiddle.Compact().selfadjointView<Eigen::Lower>().rankUpdate(u, f / (phi * phi));
  return true;
}
