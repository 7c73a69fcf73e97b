/*
 * Sums the sandwich's middle matrix M = Σ f u u′ at the final estimates, with one parallel pass
 * over the sparse rows. Compute fixes the pass's state first: ψ in accumulation coordinates, φ,
 * the compact set of non-redundant and base positions, and whether the log φ or log k row is kept.
 * Each slot then adds the scores of its rows, through AddRecord or AddMultinomial, into its own
 * QVRLikelihoodSums, and the totals are combined in chunk order. Compute finally maps the sum back
 * to design coordinates through QVRHessianMatrix and keeps the full matrix in fMiddle.
 */
#include "engine/passes/QVRRobustMiddle.h"

#include <utility>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/families/QVRMultinomialProb.h"
#include "engine/passes/QVRAccumStats.h"
#include "engine/passes/QVRChunkedPass.h"
#include "engine/passes/QVRLikelihoodSums.h"
#include "engine/passes/QVRRowPass.h"
#include "engine/passes/QVRStatFactoryAccumulators.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

// The pass and what its chunks read: the parameters of the pass (fixed while
// it runs) and the slots of partial sums. The sums reuse the likelihood
// pass's container: its lower triangle holds M, its extra row and corner the
// rows of log φ or log k.
struct QVRRobustMiddle::Pass {
  const QVRDesignMatrix& fDesignMatrix;
  const QVRStatFactoryFamily& fFamily;
  const QVR::QVRSettings& fSettings;
  std::vector<double> fvPsi;  // ψ = Aβ̃
  // The compact positions the sums cover; fvKeep comes from the map's WithBase and marks which of
  // them stay in the result.
  QVRCompactSet fSet;
  std::vector<char> fvKeep;
  double fPhi = 1.0;
  bool fbExtra = false;
  const bool fbBinomial;        // binomial distribution
  const bool fbBinomialSingle;  // binomial with a single 0/1 response
  QVRLikelihoodSums fTotal;

  struct alignas(kQVRCacheLine) Slot {
    const Pass& fPass;
    std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
    QVRMultinomialProb fProb;
    QVRLikelihoodSums fSums;
    QVRCompactRow fX;

    explicit Slot(const Pass& pass) : fPass(pass) {}
    void Begin() {
      // Each slot clones the log-likelihood, so threads never share its state.
      fpLogLike = fPass.fFamily.fpLogLike->Clone();
      fSums.Reset(fPass.fSet.Size(), fPass.fbExtra);
      fX.Reserve(fPass.fDesignMatrix.GetNEffects() + 1);
      if (fPass.fDesignMatrix.IsMultinomial())
        fProb.Reset(fPass.fFamily.fpLink.get(), fPass.fDesignMatrix.GetNThresholds() + 1);
    }
    void Clear() {
      fSums.Clear();
      // Resets the clone at the pass's φ at the start of each chunk.
      fpLogLike->Reset(fPass.fPhi);
    }
    void Add(const QVRSparseRow& row) {
      // Invalid rows and rows whose score cannot be formed add to fNBad only.
      const bool valid =
          !row.fbInvalid && (fPass.fDesignMatrix.IsMultinomial() ? AddMultinomial(row) : AddRecord(row));
      if (valid) {
        ++fSums.fNValid;
      } else {
        ++fSums.fNBad;
      }
    }
    bool AddRecord(const QVRSparseRow& row);
    bool AddMultinomial(const QVRSparseRow& row);
  };

  Pass(QVRDesignMatrix& designMatrix, const QVRStatFactoryFamily& family)
      : fDesignMatrix(designMatrix),
        fFamily(family),
        fSettings(designMatrix.GetSettings()),
        fbBinomial(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Binomial),
        fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()),
        fRunner(designMatrix),
        fRows(designMatrix, {[this] { return std::make_unique<Slot>(*this); }, [](Slot& s) { s.Begin(); },
                             [this](Slot& s) { fTotal.Combine(s.fSums); }}) {}

  QVRChunkedPass fRunner;
  QVRRowPass<Slot> fRows;
};

bool QVRRobustMiddle::Pass::Slot::AddRecord(const QVRSparseRow& row) {
  const Pass& pass = fPass;
  const IQVRLinkFunc& link = *pass.fFamily.fpLink;
  const double eta = row.fOffset + row.Dot(pass.fvPsi.data());
  uint32_t linkStatus = 0;
  const double mu = link.InverseLink(eta, &linkStatus);
  if (!IsUsableLinkValue(mu, linkStatus)) return false;
  const double y = pass.fbBinomialSingle ? pass.fSettings.TransformResponse(row.fDependent) : row.fDependent;
  const double f = row.fFreqWeight;
  const double omega = row.fOmegaWeight;
  const double v = pass.fFamily.fpVariance->Variance(mu);
  uint32_t s1 = 0;
  const double g1 = link.Derivative(mu, &s1);
  // For a binomial, a mean of exactly 0 or 1 adds nothing but still counts as valid. Any other
  // such failure counts as bad.
  if (MCMV::IsMissing(v) || !IsUsableLinkValue(g1, s1) || !(v > 0.0) || g1 == 0.0) {
    // A binomial mean of exactly 0 or 1 fits its record: a zero score.
    return pass.fbBinomial && (mu == 0.0 || mu == 1.0);
  }
  // The score of one case: c·x, c = ω (y − μ)/(φ V g′).
  const double c = omega * (y - mu) / (pass.fPhi * v * g1);
  double e = 0.0;
  if (pass.fbExtra) {
    // The case's derivative for log φ or log k, with m = 1. It yields the cross term f·c·e with x
    // and the corner term f·e².
    e = fpLogLike->ParamDerivative(mu, y, 1.0, omega);
    if (MCMV::IsMissing(e)) return false;
  }
  fX.Gather(row, pass.fSet);
  fSums.AddRankOne(fX, f * c * c);
  if (pass.fbExtra) fSums.AddExtra(fX, f * c * e, f * e * e);
  return true;
}

bool QVRRobustMiddle::Pass::Slot::AddMultinomial(const QVRSparseRow& row) {
  const Pass& pass = fPass;
  const int32_t t = pass.fDesignMatrix.GetNThresholds();
  const int32_t r = row.fCategory;
  // Categories run from 0 to t; any other value is skipped as bad.
  if (r < 0 || r > t) return false;
  const double location = row.fOffset + row.Dot(pass.fvPsi.data());
  fProb.Compute(pass.fvPsi.data(), location);
  const double pr = fProb.GetProbabilities()[static_cast<size_t>(r)];
  if (!(pr > 0.0)) return false;
  const std::vector<double>& gamma = fProb.GetCumulative();
  const IQVRLinkFunc& link = *pass.fFamily.fpLink;
  const double a = row.fOmegaWeight / pass.fPhi;
  // The thresholds the case's probability depends on: r − 1 and r.
  double vLow = 0.0;
  double vHigh = 0.0;
  // With t = 2, category 0 has only the upper threshold, category 2 only the lower one, and
  // category 1 both.
  if (r < t) {
    const double d = CumulativeDerivative(link, gamma[static_cast<size_t>(r)], false);
    if (MCMV::IsMissing(d)) return false;
    vHigh = a * d / pr;
  }
  if (r > 0) {
    const double d = CumulativeDerivative(link, gamma[static_cast<size_t>(r - 1)], false);
    if (MCMV::IsMissing(d)) return false;
    vLow = -a * d / pr;
  }
  const double f = row.fFreqWeight;
  const double sum = vLow + vHigh;
  fX.Gather(row, pass.fSet);
  // u = (v at thresholds r − 1 and r, −(Σv)·x); M += f u u′.
  const int32_t cHigh = r < t ? pass.fSet.GetCompact(r) : -1;
  const int32_t cLow = r > 0 ? pass.fSet.GetCompact(r - 1) : -1;
  // Diagonal threshold terms f v², plus their cross with the effects, −f·v·Σv·x. A negative index
  // marks a threshold that does not exist.
  for (const auto& [index, value] : {std::pair{cLow, vLow}, std::pair{cHigh, vHigh}}) {
    if (index < 0) continue;
    fSums.AddHessianAt(index, index, f * value * value);
    fSums.AddColumn(index, fX, -f * value * sum);
  }
  // The cross term of the two thresholds, needed only when the case lies between them.
  if (cLow >= 0 && cHigh >= 0) fSums.AddHessianAt(cHigh, cLow, f * vHigh * vLow);
  // Effect scores are −Σv·x, so their block is f(Σv)²xx′.
  fSums.AddRankOne(fX, f * sum * sum);
  return true;
}

QVRRobustMiddle::QVRRobustMiddle(QVRDesignMatrix& designMatrix, const QVRStatFactoryFamily& family)
    : fDesignMatrix(designMatrix), fpPass(std::make_unique<Pass>(designMatrix, family)) {}

QVRRobustMiddle::~QVRRobustMiddle() = default;

QVRStatus& QVRRobustMiddle::Compute(QVRStatus& status, std::span<const double> beta, double phi,
                                    const MCBitSet& nonRedundant, bool extra) {
  status = QVRStatus();
  fNValidRecords = 0;
  const int32_t p = fDesignMatrix.GetParamSize();
  Pass& pass = *fpPass;
  const bool multinomial = fDesignMatrix.IsMultinomial();
  // The multinomial needs no variance function. The log φ/k row is rejected for it.
  const bool complete = pass.fFamily.fpLink && pass.fFamily.fpLogLike && (multinomial || pass.fFamily.fpVariance);
  if (!complete || static_cast<int32_t>(beta.size()) != p || !(phi > 0.0) || (extra && multinomial))
    return status = QVRStatus(ErrorCode::InternalError, false);

  // The accumulated positions: the non-redundant ones and the base positions
  // the map needs (kept out of the result when they are redundant).
  const QVRAccumulationMap& map = fDesignMatrix.GetAccumulationMap();
  std::vector<int32_t> kept;
  // An empty set keeps every position.
  for (int32_t j = 0; j < p; ++j)
    if (nonRedundant.Size() == 0 || nonRedundant.IsIn(j)) kept.push_back(j);
  pass.fSet.Build(map.WithBase(kept, pass.fvKeep), p);
  pass.fvPsi.resize(beta.size());
  // Rows are summed against ψ = Aβ̃, the accumulation coordinates.
  map.ToAccumulation(beta.data(), pass.fvPsi.data());
  pass.fPhi = phi;
  pass.fbExtra = extra;
  // Totals are reset here, so a second Compute starts from zero.
  pass.fTotal.Reset(pass.fSet.Size(), extra);
  if (pass.fRunner.Run(status, pass.fRows).IsError()) return status;
  fNValidRecords = pass.fTotal.fNValid;
  // When no case can be scored, M would be all zero, and the call fails.
  if (fNValidRecords == 0) return status = QVRStatus(ErrorCode::PostEstimation, false);

  // Back to the design matrix's coordinates: AᵀMA, extra row Aᵀm.
  QVRLikelihoodSums& total = pass.fTotal;
  const std::vector<int32_t>& accumulated = pass.fSet.GetPositions();
  // Turns the compact sums into AᵀMA over the accumulated positions. Finish then places them, with
  // the extra row and corner, into a matrix of order p (p + 1 with extra).
  double* m = total.MapToDesign(map, accumulated);
  QVRHessianMatrix result;
  result.Reset(p, phi, extra, QVRHessianMatrix::Flags());
  result.Finish(accumulated, pass.fvKeep, m, extra ? total.ExtraRow().data() : nullptr, total.GetExtraDiagonal());
  fMiddle = result.GetFullHessian();
  return status;
}
