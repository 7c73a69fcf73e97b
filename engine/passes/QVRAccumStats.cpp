/*
 * Implements the per-record sums of the cumulative link model. Each class turns a row into
 * category probabilities through the shared base, then feeds a different consumer. The fitting
 * accumulator adds the kernel, the separation statistics and, in (θ, β) form, the gradient and the
 * tridiagonal observed or expected information. The post classes add the deviance and Pearson
 * terms of a subpopulation, or the kernel at the final estimates. BeginPass must run before Add in
 * each pass, so that threshold positions match the compact layout the sums use.
 */
#include "engine/passes/QVRAccumStats.h"

#include <span>

#include "engine/families/QVRDevianceFunc.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRPearsonFunc.h"
#include "engine/passes/QVRLikelihoodSums.h"
#include "host/math/MCMV.h"

// At γ exactly 0 or 1 the link answers 0 with status 1: the density has
// vanished there, which is a usable 0. Any other failure is missing.
double CumulativeDerivative(const IQVRLinkFunc& link, double gamma, bool second) {
  uint32_t status = 0;
  const double value = second ? link.SecondDerivative(gamma, &status) : link.Derivative(gamma, &status);
  if (MCMV::IsMissing(value)) return MCMV::gMissingValue;
  if (status != 0 && !(value == 0.0 && (gamma == 0.0 || gamma == 1.0))) return MCMV::gMissingValue;
  return value;
}

QVRAccumStatsBase::QVRAccumStatsBase(const IQVRLinkFunc* link, int32_t nCategories, int32_t paramSize)
    : fpLink(link),
      fNCategories(nCategories),
      fOffsetOfIndex(nCategories - 1),
      fParamSize(paramSize),
      fProb(link, nCategories) {}

// The pointer is shifted by T − 1, so b[k] is β[T − 1 + k], and position 0, the threshold slot, is
// skipped. With c = 4 and T = 3, position 1 reads β[3], the first effect parameter.
double QVRAccumStatsBase::ComputeProbabilities(const QVRDesignMatrixRow& row, const double* beta) {
  // Row position k ≥ 1 holds the value of parameter T − 1 + k.
  double s = row.fOffset;
  const double* x = row.fvEffectValues.data();
  const double* b = beta + fOffsetOfIndex - 1;
  const size_t n = row.fvEffectValues.size();
  for (size_t k = 1; k < n; ++k) s += x[k] * b[k];
  return fProb.Compute(beta, s);
}

QVRAccumStats::QVRAccumStats(const IQVRLinkFunc* link, IQVRLogLikeFunc* logLike, int32_t nCategories,
                             int32_t paramSize)
    : QVRAccumStatsBase(link, nCategories, paramSize), fpLogLikeFunc(logLike) {
  // The work vectors have T entries, or none for a single category. Every threshold starts at
  // position −1, which Add skips, until BeginPass sets the positions.
  const size_t t = static_cast<size_t>(nCategories > 1 ? nCategories - 1 : 0);
  fvThresholdCompact.assign(t, -1);
  fvD1.assign(t, 0.0);
  fvD2.assign(t, 0.0);
  fvV.assign(t, 0.0);
  fvDiag.assign(t, 0.0);
  fvSub.assign(t, 0.0);
}

void QVRAccumStats::BeginPass(const QVRCompactSet& accumulated) {
  for (size_t j = 0; j < fvThresholdCompact.size(); ++j)
    fvThresholdCompact[j] = accumulated.GetCompact(static_cast<int32_t>(j));
}

bool QVRAccumStats::Add(const QVRRowResponse& row, double location, const QVRCompactRow& x, const double* thresholds,
                        double phi, bool expected, bool llOnly, QVRLikelihoodSums& sums) {
  const int32_t r = row.fCategory;
  // !(phi > 0.0) also rejects a NaN scale, since the weight a divides by φ.
  if (r < 0 || r >= fNCategories || !(phi > 0.0)) return false;
  const double smallest = ComputeProbabilities(location, thresholds);
  const std::vector<double>& pi = fProb.GetProbabilities();
  const std::vector<double>& gamma = fProb.GetCumulative();
  const double pr = pi[r];
  // A failed kernel rejects the record before the separation statistics see it.
  if (MCMV::IsMissing(fpLogLikeFunc->AddKernel(1.0, pr, row.fFreqWeight, row.fOmegaWeight))) return false;
  sums.fSeparation.Update(pr, smallest);
  if (llOnly) return true;

  const int32_t t = fOffsetOfIndex;
  const double a = row.fFreqWeight * row.fOmegaWeight / phi;
  // Derivatives of the thresholds the record needs: r − 1 and r for the
  // observed information, all of them for the expected one.
  const int32_t lo = expected ? 0 : (r > 0 ? r - 1 : 0);
  const int32_t hi = expected ? t - 1 : (r < t ? r : t - 1);
  for (int32_t j = lo; j <= hi; ++j) {
    fvD1[j] = CumulativeDerivative(*fpLink, gamma[j], false);
    if (MCMV::IsMissing(fvD1[j])) return false;
    if (!expected) {
      fvD2[j] = CumulativeDerivative(*fpLink, gamma[j], true);
      if (MCMV::IsMissing(fvD2[j])) return false;
    }
  }

  // Gradient: v_r = a F′_r/π_r, v_{r−1} = −a F′_{r−1}/π_r.
  std::fill(fvV.begin(), fvV.end(), 0.0);
  if (r < t) fvV[r] = a * fvD1[r] / pr;
  if (r > 0) fvV[r - 1] = -a * fvD1[r - 1] / pr;

  // Tridiagonal M.
  std::fill(fvDiag.begin(), fvDiag.end(), 0.0);
  std::fill(fvSub.begin(), fvSub.end(), 0.0);
  if (expected) {
    // Terms F′²/π with F′ = 0 vanish whatever π is; F′ ≠ 0 needs π > 0.
    for (int32_t j = 0; j < t; ++j) {
      const double d = fvD1[j];
      if (d == 0.0) continue;
      // Only a threshold with F′ ≠ 0 requires both neighbouring probabilities to be positive, so
      // an empty category next to a flat threshold does not reject the record.
      if (!(pi[j] > 0.0) || !(pi[j + 1] > 0.0)) return false;
      fvDiag[j] = a * d * d * (1.0 / pi[j] + 1.0 / pi[j + 1]);
      if (j + 1 < t) fvSub[j] = -a * d * fvD1[j + 1] / pi[j + 1];
    }
  } else {
    const double p2 = pr * pr;
    if (r < t) fvDiag[r] = a * (fvD1[r] * fvD1[r] / p2 - fvD2[r] / pr);
    if (r > 0) fvDiag[r - 1] = a * (fvD1[r - 1] * fvD1[r - 1] / p2 + fvD2[r - 1] / pr);
    if (r > 0 && r < t) fvSub[r - 1] = -a * fvD1[r] * fvD1[r - 1] / p2;
  }

  double sumV = 0.0;
  double sumM = 0.0;
  // The sums run over every threshold, placed or not, because g_β and H_ββ need the full 1′v and
  // 1′M1. Only the θ entries and θ–β columns are skipped for thresholds with no compact position,
  // and the off-diagonal θ entry needs both neighbours placed.
  for (int32_t j = 0; j < t; ++j) {
    sumV += fvV[j];
    // (M1)_j = M_jj + M_{j,j−1} + M_{j,j+1}.
    const double rowSum = fvDiag[j] + (j > 0 ? fvSub[j - 1] : 0.0) + (j + 1 < t ? fvSub[j] : 0.0);
    sumM += rowSum;
    const int32_t cj = fvThresholdCompact[j];
    if (cj < 0) continue;
    sums.AddGradientAt(cj, fvV[j]);
    sums.AddHessianAt(cj, cj, fvDiag[j]);
    if (j + 1 < t && fvThresholdCompact[j + 1] >= 0) sums.AddHessianAt(fvThresholdCompact[j + 1], cj, fvSub[j]);
    sums.AddColumn(cj, x, -rowSum);
  }
  sums.AddGradient(x, -sumV);
  sums.AddRankOne(x, sumM);
  return true;
}

QVRAccumStatsPost::QVRAccumStatsPost(const IQVRLinkFunc* link, IQVRDevianceFunc* deviance, IQVRPearsonFunc* pearson,
                                     int32_t nCategories, int32_t paramSize)
    : QVRAccumStatsBase(link, nCategories, paramSize), fpDevianceFunc(deviance), fpPearsonFunc(pearson) {}

bool QVRAccumStatsPost::Add(const QVRDesignMatrixRow& row, const double* beta, const double* observed, double total) {
  ComputeProbabilities(row, beta);
  const std::span<const double> o(observed, static_cast<size_t>(fNCategories));
  const std::span<const double> pi(fProb.GetProbabilities());
  // Both sums are called before the results are combined, so the Pearson term is still added when
  // the deviance one fails.
  const bool deviance = !MCMV::IsMissing(fpDevianceFunc->AddMultinomialRecord(o, pi, total));
  const bool pearson = !MCMV::IsMissing(fpPearsonFunc->AddMultinomialRecord(o, pi, total));
  return deviance && pearson;
}

QVRAccumStatsPostSec::QVRAccumStatsPostSec(const IQVRLinkFunc* link, IQVRLogLikeFunc* logLike, int32_t nCategories,
                                           int32_t paramSize)
    : QVRAccumStatsBase(link, nCategories, paramSize), fpLogLikeFunc(logLike) {}

bool QVRAccumStatsPostSec::Add(const QVRDesignMatrixRow& row, const double* beta) {
  const int32_t r = row.fCategory;
  // The same category range check as in the fitting accumulator; an out-of-range category adds
  // nothing.
  if (r < 0 || r >= fNCategories) return false;
  ComputeProbabilities(row, beta);
  return !MCMV::IsMissing(
      fpLogLikeFunc->AddKernel(1.0, fProb.GetProbabilities()[r], row.fFreqWeight, row.fOmegaWeight));
}
