/*
 * Builds the weighted least-squares cross products, from one parallel pass over the sparse rows,
 * that start or step a fit. Each chunk slot turns a row into a working response z and weight w
 * through the virtual WorkingValues, then adds f·ω·xx′ into X′ΩX and w·[x z][x z]′ into the
 * augmented matrix. Slots are combined in chunk order. Pass then maps both sums from accumulation
 * coordinates back to the design's coordinates and sweeps the first p pivots for the coefficients,
 * rank and redundancy. The ordinal multinomial takes no pass: MultinomialInitialBeta sets its
 * thresholds from the cumulative category weights.
 */
#include "engine/passes/QVRPreStatFactory.h"

#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRChunkedPass.h"
#include "engine/passes/QVRCrossProducts.h"
#include "engine/passes/QVRRowPass.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

// The weighted cross products of one chunk: [u z]′W[u z] and u′Ωu over
// every position (the least-squares passes accumulate all parameters).
struct QVRPreStatFactory::Passes {
  // One thread's partial sums; alignas keeps two slots' counters and matrices off a shared cache
  // line.
  struct alignas(kQVRCacheLine) Slot {
    const QVRPreStatFactory& fOwner;
    QVRCrossProducts fSSCP;
    QVRCrossProducts fXOmegaX;
    QVRCompactRow fX;
    int32_t fNValid = 0;
    int32_t fNBad = 0;
    int32_t fNInvalid = 0;

    explicit Slot(const QVRPreStatFactory& owner) : fOwner(owner) {}
    // Runs on the procedure's thread before the pass, so that Add never allocates: order p + 1
    // leaves room for the z column.
    void Begin() {
      const int32_t p = fOwner.fDesignMatrix.GetParamSize();
      fSSCP.Reset(p + 1);
      fXOmegaX.Reset(p);
      fX.Reserve(fOwner.fDesignMatrix.GetNEffects() + 2);
    }
    void Clear() {
      fSSCP.Clear();
      fXOmegaX.Clear();
      fNValid = fNBad = fNInvalid = 0;
    }
    // Invalid rows only raise fNInvalid. Rows that WorkingValues rejects are still counted as
    // valid or bad, but add nothing.
    void Add(const QVRSparseRow& row) {
      if (row.fbInvalid) {
        ++fNInvalid;
        return;
      }
      const Passes& pass = *fOwner.fpPasses;
      // At the initial step there is no β, and WorkingValues derives η from the response instead.
      const double eta = pass.fbAtBeta ? row.fOffset + row.Dot(pass.fvPsi.data()) : 0.0;
      double z = 0.0;
      double w = 0.0;
      bool valid = false;
      const bool used = fOwner.WorkingValues(row, pass.fbAtBeta, eta, pass.fPhi, z, w, valid);
      if (valid) {
        ++fNValid;
      } else {
        ++fNBad;
      }
      if (!used) return;
      // X′ΩX is added before z is appended, so it stays of order p with no z row.
      fX.Copy(row);
      fXOmegaX.AddRankOne(fX, row.fFreqWeight * row.fOmegaWeight);
      // z takes position p, the last column of the augmented matrix, so that sweeping the first p
      // pivots regresses z on x.
      fX.Append(fOwner.fDesignMatrix.GetParamSize(), z);
      fSSCP.AddRankOne(fX, w);
    }
  };

  // Make builds a slot bound to the owner, Begin sizes it, and Combine adds each slot's sums and
  // counters into the pass totals.
  explicit Passes(QVRPreStatFactory& owner)
      : fRunner(owner.fDesignMatrix),
        fWork(owner.fDesignMatrix, {[&owner] { return std::make_unique<Slot>(owner); }, [](Slot& s) { s.Begin(); },
                                    [this](Slot& s) {
                                      fSSCP.Combine(s.fSSCP);
                                      fXOmegaX.Combine(s.fXOmegaX);
                                      fNValid += s.fNValid;
                                      fNBad += s.fNBad;
                                      fNInvalid += s.fNInvalid;
                                    }}) {}

  // β in accumulation coordinates, filled only when Pass is given β.
  std::vector<double> fvPsi;
  bool fbAtBeta = false;
  double fPhi = 1.0;
  QVRChunkedPass fRunner;
  QVRCrossProducts fSSCP;
  QVRCrossProducts fXOmegaX;
  int32_t fNValid = 0;
  int32_t fNBad = 0;
  int32_t fNInvalid = 0;
  QVRRowPass<Slot> fWork;
};

QVRPreStatFactory::QVRPreStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fbBinomial(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Binomial),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()),
      fpPasses(std::make_unique<Passes>(*this)) {}

QVRPreStatFactory::~QVRPreStatFactory() = default;

// Returns false when the mean, link, link derivative or variance fails, V ≤ 0, g′ = 0, φ ≤ 0, or
// 1/g′² is zero or infinite. For a binomial whose μ lies in [0, 1] the row still counts as valid.
// Binomial example, single response (m = 1): y = 1 gives μ0 = 1.5/2 = 0.75, y = 0 gives 0.25, so
// g(μ0) stays finite.
bool QVRPreStatFactory::WorkingValues(const QVRRowResponse& row, bool atBeta, double eta, double phi, double& z,
                                      double& w, bool& valid) const {
  const IQVRLinkFunc& link = *fFamily.fpLink;
  const double y = fbBinomialSingle ? fSettings.TransformResponse(row.fDependent) : row.fDependent;
  double mu = 0.0;
  uint32_t s = 0;
  if (!atBeta) {
    if (fbBinomial) {
      const double m = fbBinomialSingle ? 1.0 : row.fTrials;
      mu = (m * y + 0.5) / (m + 1.0);
    } else {
      mu = y;
    }
    eta = link.Link(mu, &s);
    if (!IsUsableLinkValue(eta, s)) return false;
  } else {
    mu = link.InverseLink(eta, &s);
    if (!IsUsableLinkValue(mu, s)) return false;
  }
  valid = fbBinomial && mu >= 0.0 && mu <= 1.0;
  const double v = fFamily.fpVariance->Variance(mu);
  const double g1 = link.Derivative(mu, &s);
  if (MCMV::IsMissing(v) || !(v > 0.0) || !IsUsableLinkValue(g1, s) || g1 == 0.0 || !(phi > 0.0)) return false;
  const double inv = 1.0 / g1;
  if (!(inv * inv > 0.0) || !std::isfinite(inv * inv)) return false;
  // At β, and for the binomial's initial step, z adds (y − μ)g′ to η − o. Other initial steps use
  // η0 − o, since there μ0 = y.
  z = (atBeta || fbBinomial) ? (y - mu) * g1 + eta - row.fOffset : eta - row.fOffset;
  w = row.fFreqWeight * row.fOmegaWeight * inv * inv / (v * phi);
  valid = true;
  return true;
}

// atBeta and eta are ignored: z = y − o and w = fω/φ hold at any β, so one sweep gives the
// estimate.
bool QVRClosedFormFactory::WorkingValues(const QVRRowResponse& row, bool, double, double phi, double& z, double& w,
                                         bool& valid) const {
  if (!(phi > 0.0)) return false;
  z = row.fDependent - row.fOffset;
  w = row.fFreqWeight * row.fOmegaWeight / phi;
  valid = true;
  return true;
}

QVRStatus& QVRPreStatFactory::Pass(QVRStatus& status, const double* beta, double phi) {
  status = QVRStatus();
  const int32_t p = fDesignMatrix.GetParamSize();
  // The ordinal multinomial has its own initial step. A family lacking its link or variance cannot
  // form working values.
  if (fDesignMatrix.IsMultinomial() || !fFamily.IsComplete()) return status = QVRStatus(ErrorCode::InternalError, false);
  Passes& pass = *fpPasses;
  pass.fbAtBeta = beta != nullptr;
  pass.fPhi = phi;
  const QVRAccumulationMap& map = fDesignMatrix.GetAccumulationMap();
  if (beta != nullptr) {
    pass.fvPsi.resize(static_cast<size_t>(p));
    map.ToAccumulation(beta, pass.fvPsi.data());
  }
  pass.fSSCP.Reset(p + 1);
  pass.fXOmegaX.Reset(p);
  pass.fNValid = pass.fNBad = pass.fNInvalid = 0;
  // Reset before the run, so a failed run leaves both counts at zero.
  fNBadRecords = 0;
  fNInvalidRows = 0;
  if (pass.fRunner.Run(status, pass.fWork).IsError()) return status;
  fNBadRecords = pass.fNBad;
  fNInvalidRows = pass.fNInvalid;
  // Any invalid row fails the pass, as does a pass whose every row was bad.
  if (fNInvalidRows > 0) return status = QVRStatus(ErrorCode::InvalidRecordsOverflow, false);
  if (pass.fNValid == 0 && fNBadRecords > 0)
    return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  // Back to the transformed design: [x̃ z] = diag(Aᵀ, 1)[u z].
  std::vector<int32_t> positions(static_cast<size_t>(p) + 1);
  for (int32_t j = 0; j <= p; ++j) positions[static_cast<size_t>(j)] = j;
  // Positions run 0…p, z included. Dropping p gives the same transform for X′ΩX.
  map.ApplyCongruence(positions, pass.fSSCP.Symmetrize());
  positions.pop_back();
  map.ApplyCongruence(positions, pass.fXOmegaX.Symmetrize());
  pass.fSSCP.ToSymMatrix(fSSCP);
  pass.fXOmegaX.ToSymMatrix(fXOmegaX);
  // A negative rank is the sweep's failure. Otherwise fvBeta holds the swept coefficients, and
  // fRedundancy is then cut to the p parameters.
  fRank = fSSCP.GetRegCoeffs(fSettings.GetSingularTol(), fvBeta, &fRedundancy);
  if (fRank < 0) return status = QVRStatus(ErrorCode::InternalError, false);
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
  // The last row and column belong to z; the first p rows are X′WX.
  fSSCP.ExtractFirstNRows(fSSCP.GetNRows() - 1, hessian);
  return hessian;
}

QVRStatus& QVRPreStatFactory::MultinomialInitialBeta(QVRStatus& status) {
  status = QVRStatus();
  if (!fDesignMatrix.IsMultinomial() || !fFamily.fpLink) return status = QVRStatus(ErrorCode::InternalError, false);
  const std::vector<double>& weighted = fDesignMatrix.GetFactorCounts().GetDepWeighted();
  const std::vector<int32_t>& categories = fDesignMatrix.GetResponseCategories();
  double total = 0.0;
  // Example: category weights 30, 50, 20 with t = 2 give total 100, θ0 = g(0.3), θ1 = g(0.8). The
  // last category is never added, since its cumulative proportion would be 1.
  for (const int32_t code : categories) total += weighted[code];
  const int32_t t = fDesignMatrix.GetNThresholds();
  fvBeta.assign(static_cast<size_t>(fDesignMatrix.GetParamSize()), 0.0);
  double cumulative = 0.0;
  for (int32_t j = 0; j < t; ++j) {
    cumulative += weighted[categories[j]];
    uint32_t s = 0;
    const double theta = fFamily.fpLink->Link(cumulative / total, &s);
    if (!IsUsableLinkValue(theta, s)) return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
    fvBeta[j] = theta;
  }
  // Every position counts as non-redundant, since no sweep ran.
  fRedundancy = MCBitSet(fDesignMatrix.GetParamSize(), true);
  return status;
}
