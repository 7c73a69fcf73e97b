// The robust (sandwich, Huber–White "HC0") covariance of the estimates of an
// ordinary model, asked for by the covariance estimator "Robust" of the
// settings (CRITERIA COVB=ROBUST without REPEATED):
//
//   Σ_R = H⁻ M H⁻,
//
// H⁻ the generalized inverse of the information the fit ends with (the
// model-based covariance, over β and, when the fit estimates it, log φ or
// log k) and M the sum over the valid records of the outer products of the
// scores of their cases at the estimates (QVRRobustMiddle). Rows and columns
// whose diagonal falls below q·ε (q the order of Σ_R) are set to 0, so that
// redundant parameters keep zero rows.
//
// The regression block of Σ_R is what the inference reports in place of the
// model-based covariance. The ancillary parameter is estimated jointly with
// β, so its score enters M and the joint sandwich is formed: when its cross
// information with β vanishes at the estimates (the scale of the normal,
// gamma, inverse Gaussian and Tweedie families, and k under Fisher scoring)
// the β block is H_ββ⁻¹ M_ββ H_ββ⁻¹, and otherwise (k under the observed
// information) it also accounts for k having been estimated. The standard
// error of the scale or k itself stays the model-based one (from the
// curvature of the log-likelihood in log φ or log k), and the covariance
// tables cover β only.
//
// A scale φ ≤ 0 (a perfect fit) leaves the model-based covariance in place:
// the bread is undefined there. The sandwich is free of φ:
// the same whether φ is estimated, fixed, or taken from the deviance or the
// Pearson statistic.
#pragma once

#include "engine/settings/QVRStatus.h"
#include "host/math/MCSymMatrix.h"

class QVROptimizerForQVRM;

// Σ_R's regression block in the design matrix's coordinates and on the
// original scale of the parameters (R Σ_R R′ when the data are transformed).
// A cancelled pass returns the cancellation; every other failure (no
// model-based covariance, no valid record, a failed product) is the warning
// ComputeCovarianceFailed with both matrices empty.
QVR::QVRStatus& ComputeRobustCovariance(QVR::QVRStatus& status, QVROptimizerForQVRM& fit, MCSymMatrix& design,
                                        MCSymMatrix& original);
