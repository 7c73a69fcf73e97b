/*
 * Estimates the block working correlation of the ordinal multinomial model, where R has one J′ ×
 * J′ block per pair of positions and identity blocks on the diagonal. Each estimated structure
 * first calls GatherBlocks, which makes one pass over the subjects and accumulates symmetrized
 * residual outer products and weighted counts, either per lag or per pair. Independent then resets
 * R to the identity of order J′·t, and SetBlock writes each estimated block below the diagonal.
 * Pairs whose count is zero are marked unestimated, and AdjustOffDiagCorr runs last on the filled
 * matrix. Fixed reuses the base checks and puts each fixed value on the diagonal of an identity
 * block.
 */
#include "gee/correlation/GEEWorkCorrForMultinomial.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "gee/subjects/GEEDesignMatrix.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

GEEWorkCorrForMultinomial::GEEWorkCorrForMultinomial(const QVR::QVRSettings& settings, GEEDesignMatrix& design)
    : GEEWorkCorrelation(settings, design),
      fNCategories(design.GetNThresholds() + 1),
      fNCatMinusOne(design.GetNThresholds()),
      fOffset(design.GetNThresholds()) {}

QVRStatus& GEEWorkCorrForMultinomial::Independent(QVRStatus& status, MCSymMatrix& r) {
  status = QVRStatus();
  const int32_t n = fNCatMinusOne * fNPositions;
  // Order J′·t: 3 cumulative categories over 4 positions give 12. Only the diagonal is written
  // here.
  r.SetNRows(n);
  for (int32_t j = 0; j < n; ++j) r.SetElem(j, j, 1.0);
  return status;
}

QVRStatus& GEEWorkCorrForMultinomial::GatherBlocks(QVRStatus& status, std::span<const double> beta, int32_t maxLag,
                                                   bool byPair) {
  const int32_t t = fNPositions;
  const int32_t jp = fNCatMinusOne;
  // By pair, or by lag (every lag up to t − 1 when maxLag < 0).
  const size_t nBlocks = byPair ? static_cast<size_t>(t) * static_cast<size_t>(t)
                                : static_cast<size_t>(maxLag < 0 ? std::max<int32_t>(t, 1) : maxLag + 1);
  fvBlocks.assign(nBlocks, Eigen::MatrixXd::Zero(jp, jp));
  fvCounts.assign(nBlocks, 0.0);
  // Units of a subject by position: the first unit of each position.
  std::vector<int32_t> first(static_cast<size_t>(t), -1);
  std::vector<int32_t> observed;
  return ForEachSubject(status, beta, [&](const GEESubjectUnits& units, double f) {
    observed.clear();
    // Units are read in steps of J′, one record's indicators at a time. A unit's index divided by
    // J′ is its position, and only the first record at each position is kept.
    for (int32_t u = 0; u < units.fNUnits; u += jp) {
      const int32_t k = units.fvIndex[static_cast<size_t>(u)] / jp;
      if (k < 0 || k >= t || first[static_cast<size_t>(k)] >= 0) continue;
      first[static_cast<size_t>(k)] = u;
      observed.push_back(k);
    }
    // Sorted so that, as b walks down from a, the lag j − k only grows and the break at maxLag
    // skips every farther pair.
    std::sort(observed.begin(), observed.end());
    const double* e = units.fvResidual.data();
    for (size_t a = 1; a < observed.size(); ++a) {
      const int32_t j = observed[a];
      for (size_t b = a; b-- > 0;) {
        const int32_t k = observed[b];
        if (maxLag >= 0 && j - k > maxLag) break;
        const size_t index = byPair ? static_cast<size_t>(j) * t + k : static_cast<size_t>(j - k);
        // The J′ consecutive residuals starting at a position's first unit form that position's
        // vector.
        const Eigen::Map<const Eigen::VectorXd> ej(e + first[static_cast<size_t>(j)], jp);
        const Eigen::Map<const Eigen::VectorXd> ek(e + first[static_cast<size_t>(k)], jp);
        // Halving the sum of both outer products keeps each block symmetric whichever order the
        // pair is met in; the count adds the subject weight f once per pair.
        fvBlocks[index].noalias() += (0.5 * f) * (ek * ej.transpose() + ej * ek.transpose());
        fvCounts[index] += f;
      }
    }
    for (const int32_t k : observed) first[static_cast<size_t>(k)] = -1;
  });
}

Eigen::MatrixXd GEEWorkCorrForMultinomial::Estimate(size_t index) const {
  double count = fvCounts[index];
  // The count is reduced only when it exceeds p; a count at or below p divides as it is.
  if (fbAdjust && count > fP) count -= fP;
  if (count == 0.0) return Eigen::MatrixXd::Zero(fNCatMinusOne, fNCatMinusOne);
  return fvBlocks[index] / count;
}

void GEEWorkCorrForMultinomial::SetBlock(MCSymMatrix& r, int32_t j, int32_t k, const Eigen::MatrixXd& block) const {
  // Block (j, k) with j > k; its transpose is block (k, j).
  const int32_t jp = fNCatMinusOne;
  for (int32_t a = 0; a < jp; ++a) {
    // Writes rows j·J′ + a and columns k·J′ + b, which lie below the diagonal because j > k.
    for (int32_t b = 0; b < jp; ++b) r.SetElem(j * jp + a, k * jp + b, block(a, b));
  }
}

QVRStatus& GEEWorkCorrForMultinomial::Exchangeable(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherBlocks(status, beta, -1, false).IsError()) return status;
  // Every lag shares the one block: its sums were spread over the lags.
  Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(fNCatMinusOne, fNCatMinusOne);
  double count = 0.0;
  // Lag 0 adds nothing, because its block and count stay zero.
  for (size_t l = 0; l < fvBlocks.size(); ++l) {
    sum += fvBlocks[l];
    count += fvCounts[l];
  }
  fvBlocks.assign(1, sum);
  fvCounts.assign(1, count);
  const Eigen::MatrixXd c = Estimate(0);
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    for (int32_t k = 0; k < j; ++k) {
      SetBlock(r, j, k, c);
      // A zero total count marks every pair, since all blocks share the one estimate.
      if (count == 0.0) MarkUnestimated(j, k);
    }
  }
  r.AdjustOffDiagCorr(kRidge);
  return status;
}

QVRStatus& GEEWorkCorrForMultinomial::AR1(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherBlocks(status, beta, 1, false).IsError()) return status;
  // Only lags 0 and 1 were gathered, so index 1 is the block of adjacent positions.
  const Eigen::MatrixXd c1 = Estimate(1);
  Independent(status, r);
  Eigen::MatrixXd power = Eigen::MatrixXd::Identity(fNCatMinusOne, fNCatMinusOne);
  for (int32_t lag = 1; lag < fNPositions; ++lag) {
    // Repeated products build C₁^lag, so block (3, 0) is C₁·C₁·C₁. Every pair is marked when no
    // adjacent pair was observed.
    power = power * c1;
    for (int32_t j = lag; j < fNPositions; ++j) {
      SetBlock(r, j, j - lag, power);
      if (fvCounts[1] == 0.0) MarkUnestimated(j, j - lag);
    }
  }
  r.AdjustOffDiagCorr(kRidge);
  return status;
}

QVRStatus& GEEWorkCorrForMultinomial::MDependent(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  // The floor of the setting is clamped to 0 … t − 1: 2.7 with t = 5 gives 2, and with t = 2 it
  // gives 1. With m = 0 no off-diagonal block is written.
  const int32_t m = std::max<int32_t>(0, std::min<int32_t>(static_cast<int32_t>(std::floor(fMDependent)),
                                                         fNPositions - 1));
  if (GatherBlocks(status, beta, m, false).IsError()) return status;
  Independent(status, r);
  for (int32_t lag = 1; lag <= m; ++lag) {
    const Eigen::MatrixXd c = Estimate(static_cast<size_t>(lag));
    for (int32_t j = lag; j < fNPositions; ++j) {
      SetBlock(r, j, j - lag, c);
      if (fvCounts[static_cast<size_t>(lag)] == 0.0) MarkUnestimated(j, j - lag);
    }
  }
  r.AdjustOffDiagCorr(kRidge);
  return status;
}

QVRStatus& GEEWorkCorrForMultinomial::Unstructured(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherBlocks(status, beta, -1, true).IsError()) return status;
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    for (int32_t k = 0; k < j; ++k) {
      const size_t index = static_cast<size_t>(j) * fNPositions + k;
      SetBlock(r, j, k, Estimate(index));
      if (fvCounts[index] == 0.0) MarkUnestimated(j, k);
    }
  }
  r.AdjustOffDiagCorr(kRidge);
  return status;
}

QVRStatus& GEEWorkCorrForMultinomial::Fixed(QVRStatus& status, const std::vector<double>& values, MCSymMatrix& r) {
  // The checks and the values of the univariate structure, one per pair of
  // positions, each on the diagonal of its block.
  MCSymMatrix positions;
  // The base Fixed checks the number and range of the values and builds the t × t matrix; on error
  // it returns before r is touched.
  if (GEEWorkCorrelation::Fixed(status, values, positions).IsError()) return status;
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    for (int32_t k = 0; k < j; ++k) {
      // This structure applies no ridge adjustment and sets no unestimated marks.
      SetBlock(r, j, k, positions.GetElem(j, k) * Eigen::MatrixXd::Identity(fNCatMinusOne, fNCatMinusOne));
    }
  }
  return status;
}
