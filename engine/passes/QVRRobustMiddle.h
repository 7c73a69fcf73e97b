// The middle matrix of the robust (sandwich) covariance of an ordinary model,
// one data pass at the final estimates:
//
//   M = Σ_i f_i u_i u_i′,
//
// u_i being the score of one case of record i (a record of frequency weight
// f_i counts as f_i independent cases; an events/trials record is one case
// with all its trials, its omega weight carrying them). With the sandwich
// Σ = H⁻ M H⁻ (H⁻ the generalized inverse of the information the fit ends
// with) this is the Huber–White ("HC0") covariance.
//
// Scores of one case (ω the omega weight, φ the scale):
//   β:            u = ω (y − μ)/(φ V(μ) g′(μ)) · x;
//   log φ, log k: the family's ∂ℓ/∂log φ (∂ℓ/∂log k) of the case, when the
//                 fit estimates it (the extra row and corner of M);
//   ordinal multinomial, response category r, a = ω/φ, F′_j the density of
//   the cumulative link at threshold j, π_r the category's probability:
//                 u_θr = a F′_r/π_r, u_θ(r−1) = −a F′_(r−1)/π_r,
//                 u_β = −(u_θr + u_θ(r−1)) · x.
// M carries 1/φ² and H⁻ carries φ, so the sandwich is free of φ.
//
// A record is skipped (counted as not valid) when its mean, the variance or
// the link derivative cannot be formed, V ≤ 0 or g′ = 0 (a binomial record
// whose mean is exactly 0 or 1 has a zero score and is counted as valid), or
// when its category probability is not positive.
//
// The pass runs through the chunk-and-combine pass like every other: the
// sparse rows are summed in the accumulation coordinates (QVRAccumulationMap)
// over the non-redundant positions and the base positions, and the total is
// carried back to the design matrix's coordinates as AᵀMA (extra row Aᵀm).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;
struct QVRStatFactoryFamily;

class QVRRobustMiddle {
 public:
  // The family must be the one the fit's last likelihood pass used (its k,
  // and for the Tweedie its series window, are those of the estimates); both
  // must outlive this object.
  QVRRobustMiddle(QVRDesignMatrix& designMatrix, const QVRStatFactoryFamily& family);
  ~QVRRobustMiddle();
  QVRRobustMiddle(const QVRRobustMiddle&) = delete;
  QVRRobustMiddle& operator=(const QVRRobustMiddle&) = delete;

  // One pass at β (the design matrix's coordinates, p values) and φ > 0.
  // nonRedundant: the fit's final set (p positions, or p + 1 with `extra`,
  // the scale or k estimated). Errors: InternalError (bad arguments),
  // PostEstimation (no valid record), or the pass's own (reading, stop).
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi,
                          const MCBitSet& nonRedundant, bool extra);

  // M of order p (p + 1 with the extra row), zero in redundant rows.
  const MCSymMatrix& GetMiddle() const { return fMiddle; }
  int32_t GetNValidRecords() const { return fNValidRecords; }

 private:
  struct Pass;
  QVRDesignMatrix& fDesignMatrix;
  MCSymMatrix fMiddle;
  int32_t fNValidRecords = 0;
  std::unique_ptr<Pass> fpPass;
};
