// The estimating-equation pass: one walk over the subjects at given β, R
// and φ that sums, with f the subject's frequency weight and the standardized
// units of GEESubjectUnits (ẽ the residuals, D̃ the derivative rows, both
// divided by the records' a = sqrt(V/w)),
//   gradient     U = Σ f D'V⁻¹(y − μ)  = Σ (f/φ) D̃'R_s⁻¹ẽ,
//   information  H = Σ f D'V⁻¹D        = Σ (f/φ) D̃'R_s⁻¹D̃,
//   Pearson      Σ f_j ẽ_j² over the valid records,
// R_s the rows and columns of R at the subject's units; with R_s = L L' the
// subject adds (f/φ) W'W and (f/φ) W'w for W = L⁻¹D̃ and w = L⁻¹ẽ. The
// middle pass (after the fit) adds the robust middle matrix
// M = Σ (f/φ²) (W'w)(W'w)' and the quasi-likelihood under independence at
// the estimates (QBetaI).
//
// R is first made positive definite (TransformToPositiveDefinite, 1e-12);
// a repaired R is flagged (IsRChanged). A subject whose units reach beyond R
// is skipped; records invalid for the link are counted and left out. A pass
// without any valid record is the error CantBuildModel; the host's stop
// request, asked before every subject, ends it with the cancelled status.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "gee/estimation/GEEAccumulators.h"
#include "gee/quasilikelihood/IGEEQuasiLikeliHoodFunc.h"
#include "gee/subjects/GEESubjectReader.h"
#include "gee/subjects/GEESubjectUnits.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class GEEDesignMatrix;
namespace QVR {
class QVRSettings;
}

class GEEStatFactory {
 public:
  GEEStatFactory(const QVR::QVRSettings& settings, GEEDesignMatrix& design);

  // Only the members of the set are accumulated (empty: all).
  void SetRedundancy(const MCBitSet& nonRedundant);
  bool SetK(double k);
  double GetK() const { return fUnits.GetK(); }

  // One pass at β (design coordinates) with R and φ; middle adds M and QBetaI.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, const MCSymMatrix& r, double phi,
                          bool middle);

  const std::vector<double>& GetGradient() const { return fGradient.GetGradient(); }
  const MCSymMatrix& GetHessian() const { return fHessian.GetMatrix(); }
  const MCSymMatrix& GetMiddle() const { return fMiddle.GetMatrix(); }
  double GetPearson() const { return fPearson; }
  // Quasi-likelihood under independence of the last middle pass (missing
  // when a term could not be formed or none was asked for).
  double GetQBetaI() const { return fQBetaI; }
  int32_t GetNBadRecords() const { return fNBadRecords; }
  int32_t GetNValidRecords() const { return fNValidRecords; }
  bool IsRChanged() const { return fbRChanged; }
  GEEUnitBuilder& GetUnits() { return fUnits; }

 private:
  // The units of one subject into the sums; false when R_s is not positive
  // definite (the subject's records then count as invalid).
  bool AddSubject(const GEESubjectUnits& units, double f, double phi, bool middle);
  // The records' quasi-likelihood terms; false when one cannot be formed.
  bool AddQuasiLikelihood(const GEESubjectUnits& units);

  const QVR::QVRSettings& fSettings;
  GEESubjectReader fReader;
  GEEUnitBuilder fUnits;
  GEESubject fSubject;
  GEESubjectUnits fSubjectUnits;
  GEEGradientVector fGradient;
  GEEHessianMatrix fHessian;
  GEEHessianMatrix fMiddle;
  std::unique_ptr<IGEEQuasiLikeliHoodFunc> fpQuasi;
  bool fbKernelQuasi;
  double fQBetaI;
  double fDeviance = 0.0;
  double fPearson = 0.0;
  int32_t fNBadRecords = 0;
  int32_t fNValidRecords = 0;
  bool fbRChanged = false;
  // R as a dense row-major matrix, and the per-subject scratch.
  std::vector<double> fvR;
  int32_t fROrder = 0;
  std::vector<double> fvRs;
  std::vector<double> fvW;
  std::vector<double> fvE;
  Eigen::VectorXd fU;
};
