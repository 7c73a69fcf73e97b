// The working correlation of the ordinal multinomial GEE: R has order J'·t
// (J' = J − 1 cumulative indicators per position), in J' × J' blocks. Each
// record gives J' standardized residuals e (its cumulative indicators
// whitened by the Cholesky factor of their multinomial covariance, see
// GEESubjectUnits), so a diagonal block is the identity and only the
// off-diagonal blocks are estimated:
//   exchangeable  C = Σ_i f_i Σ_{j>k observed} (e_k e_j' + e_j e_k')/2 over
//                 the count Σ_i f_i pairs_i; every off-diagonal block is C;
//   AR(1)         C₁ over adjacent positions; block (j, k) = C₁^|j−k|;
//   m-dependent   C_l over the pairs at lag l ≤ m; 0 beyond m;
//   unstructured  C_jk over the subjects observing both positions;
//   fixed         block (j, k) = r_jk I, from the fixed values.
// A count is reduced by p when the adjustment is asked for and it exceeds p;
// a zero count leaves its block 0 and marks its pair of positions as not
// estimated. The off-diagonal elements are finally
// kept inside (−1, 1) (AdjustOffDiagCorr with 1e-4).
#pragma once

#include <Eigen/Core>
#include <vector>

#include "gee/correlation/GEEWorkCorrelation.h"

class GEEWorkCorrForMultinomial final : public GEEWorkCorrelation {
 public:
  GEEWorkCorrForMultinomial(const QVR::QVRSettings& settings, GEEDesignMatrix& design);

  QVR::QVRStatus& Independent(QVR::QVRStatus& status, MCSymMatrix& r) override;
  QVR::QVRStatus& Exchangeable(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) override;
  QVR::QVRStatus& AR1(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) override;
  QVR::QVRStatus& MDependent(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) override;
  QVR::QVRStatus& Unstructured(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) override;
  QVR::QVRStatus& Fixed(QVR::QVRStatus& status, const std::vector<double>& values, MCSymMatrix& r) override;

  int32_t GetNCategories() const { return fNCategories; }  // "fNCategories"

 private:
  // The block sums and counts of one pass: by lag (0 … maxLag) or, with
  // byPair, by pair of positions j > k (index j·t + k).
  QVR::QVRStatus& GatherBlocks(QVR::QVRStatus& status, std::span<const double> beta, int32_t maxLag, bool byPair);
  // Block `index` divided by its (adjusted) count.
  Eigen::MatrixXd Estimate(size_t index) const;
  void SetBlock(MCSymMatrix& r, int32_t j, int32_t k, const Eigen::MatrixXd& block) const;

  int32_t fNCategories;   // "fNCategories": J
  int32_t fNCatMinusOne;  // "fNCatMinusOne": J'
  int32_t fOffset;        // "fOffset": J'
  std::vector<Eigen::MatrixXd> fvBlocks;
  std::vector<double> fvCounts;
};
