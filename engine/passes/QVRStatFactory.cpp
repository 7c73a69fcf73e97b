#include "engine/passes/QVRStatFactory.h"

#include <algorithm>
#include <cmath>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "engine/links/QVRLinkFuncs.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRChunkedPass.h"
#include "engine/passes/QVRLikelihoodFastPaths.h"
#include "engine/passes/QVRLikelihoodSums.h"
#include "engine/passes/QVRRowPass.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

// The passes of the factory and what their chunks read: the parameters of
// the current pass (fixed while it runs) and the slots of partial sums.
struct QVRStatFactory::Passes {
  // Parameters of the current pass.
  std::vector<double> fvPsi;  // ψ = Aβ̃
  QVRCompactSet fSet;         // the accumulated positions
  std::vector<char> fvKeep;   // which of them are non-redundant
  double fPhi = 1.0;
  // 1/φ when it is exact (φ a power of two, 1 the usual one): x·(1/φ) is
  // then x/φ to the last bit, both being the rounding of the same number.
  double fInversePhi = 0.0;
  bool fbExactInversePhi = false;
  void SetPhi(double phi) {
    fPhi = phi;
    int exponent = 0;
    fbExactInversePhi = std::isnormal(phi) && std::frexp(phi, &exponent) == 0.5 && std::isnormal(1.0 / phi);
    fInversePhi = fbExactInversePhi ? 1.0 / phi : 0.0;
  }
  double DivideByPhi(double x) const { return fbExactInversePhi ? x * fInversePhi : x / fPhi; }
  bool fbObserved = false;
  bool fbLLOnly = false;

  // Log-likelihood, gradient and information.
  struct alignas(kQVRCacheLine) LikelihoodSlot {
    const QVRStatFactory& fOwner;
    std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
    std::unique_ptr<QVRAccumStats> fpMultinomial;
    QVRLikelihoodSums fSums;
    QVRCompactRow fX;
    // Where the log link's g″ starts to be usable (QVRLinkLog).
    const double fSmallestLogMean = QVRLinkLog::SmallestMeanWithSecondDerivative();

    explicit LikelihoodSlot(const QVRStatFactory& owner) : fOwner(owner) {}
    void Begin() {
      const Passes& pass = *fOwner.fpPasses;
      fpLogLike = fOwner.fFamily.fpLogLike->Clone();
      const QVRStatFactoryFamily& family = fOwner.fFamily;
      fKind = QVRLikelihoodFastPaths::KindOf(family);
      fSums.Reset(pass.fSet.Size(), fOwner.HasExtraParameter() && !pass.fbLLOnly);
      fX.Reserve(fOwner.fDesignMatrix.GetNEffects() + 1);
      if (fOwner.fDesignMatrix.IsMultinomial()) {
        if (!fpMultinomial) {
          fpMultinomial = std::make_unique<QVRAccumStats>(fOwner.fFamily.fpLink.get(), fpLogLike.get(),
                                                          fOwner.fDesignMatrix.GetNThresholds() + 1,
                                                          fOwner.fDesignMatrix.GetParamSize());
        }
        fpMultinomial->SetLogLike(fpLogLike.get());
        fpMultinomial->BeginPass(pass.fSet);
      }
    }
    void Clear() {
      fSums.Clear();
      fpLogLike->Reset(fOwner.fpPasses->fPhi);
    }
    // The rows of a chunk, through the record function of the model's kind
    // and pass (chosen once per chunk; QVRLikelihoodFastPaths.h).
    template <class ForEachRow>
    void AddRows(const ForEachRow& forEachRow) {
      if (fpMultinomial) {
        AddMultinomialRows(forEachRow);
        return;
      }
      QVRLikelihoodFastPaths::WithPolicy(
          fKind, IsUsualPass(), fOwner.fFamily, *fpLogLike,
          [&](auto policy, const auto& link, const auto& variance, auto& logLike) {
            AddRowsOf<decltype(policy)>(forEachRow, link, variance, logLike);
          });
    }
    template <class Policy, class ForEachRow>
    void AddRowsOf(const ForEachRow& forEachRow, const typename Policy::Link& link,
                   const typename Policy::Variance& variance, typename Policy::LogLike& logLike) {
      const Passes& pass = *fOwner.fpPasses;
      if constexpr (Policy::kPoissonLog) {
        QVRLikelihoodFastPaths::ForEachRowWithPairedMeans(
            forEachRow,
            [&](const QVRSparseRow& row) __attribute__((always_inline)) {
              return row.fOffset + row.Dot(pass.fvPsi.data());
            },
            [&](const QVRSparseRow& row, double eta, double mu) __attribute__((always_inline)) {
              Count(AddRecordAt<Policy>(row, pass, eta, mu, link, variance, logLike));
            },
            [&] { Count(false); },
            [&](const QVRSparseRow& row) { Count(AddRecord<Policy>(row, pass, link, variance, logLike)); });
      } else {
        forEachRow([&](const QVRSparseRow& row) {
          Count(!row.fbInvalid && AddRecord<Policy>(row, pass, link, variance, logLike));
        });
      }
    }
    // The ordinal multinomial model (which has no variance function).
    template <class ForEachRow>
    void AddMultinomialRows(const ForEachRow& forEachRow) {
      const Passes& pass = *fOwner.fpPasses;
      forEachRow([&](const QVRSparseRow& row) {
        bool valid = false;
        if (!row.fbInvalid) {
          fX.Gather(row, pass.fSet);
          const double location = row.fOffset + row.Dot(pass.fvPsi.data());
          valid = fpMultinomial->Add(row, location, fX, pass.fvPsi.data(), pass.fPhi, !pass.fbObserved,
                                     pass.fbLLOnly, fSums);
        }
        Count(valid);
      });
    }
    void Count(bool valid) {
      if (valid) {
        ++fSums.fNValid;
      } else {
        ++fSums.fNBad;
      }
    }
    // The record's terms through the family's functions, its mean formed by
    // the link.
    template <class Policy>
    bool AddRecord(const QVRSparseRow& row, const Passes& pass, const typename Policy::Link& link,
                   const typename Policy::Variance& variance, typename Policy::LogLike& logLike);
    // Whether the pass is the usual one of a fit: derivatives with the
    // expected information, no extra parameter, no non-kernel sum, φ > 0.
    bool IsUsualPass() const {
      const Passes& pass = *fOwner.fpPasses;
      return !pass.fbLLOnly && !pass.fbObserved && !fOwner.HasExtraParameter() && !fOwner.fbNonKernel &&
             pass.fPhi > 0.0;
    }
    // The terms of a record whose mean μ = g⁻¹(η) the link formed (with a
    // usable value).
    template <class Policy>
    [[gnu::always_inline]] inline bool AddRecordAt(const QVRSparseRow& row, const Passes& pass, double eta, double mu,
                                                   const typename Policy::Link& link,
                                                   const typename Policy::Variance& variance,
                                                   typename Policy::LogLike& logLike);

    QVRLikelihoodFastPaths::Kind fKind = QVRLikelihoodFastPaths::Kind::Other;
  };

  // The kernel and the scale derivatives alone.
  struct alignas(kQVRCacheLine) ScaleSlot {
    const QVRStatFactory& fOwner;
    std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
    double fD1 = 0.0;
    double fD2 = 0.0;
    int32_t fNValid = 0;
    int32_t fNBad = 0;

    explicit ScaleSlot(const QVRStatFactory& owner) : fOwner(owner) {}
    void Begin() { fpLogLike = fOwner.fFamily.fpLogLike->Clone(); }
    void Clear() {
      fpLogLike->Reset(fOwner.fpPasses->fPhi);
      fD1 = fD2 = 0.0;
      fNValid = fNBad = 0;
    }
    void Add(const QVRSparseRow& row) {
      const Passes& pass = *fOwner.fpPasses;
      const double eta = row.fOffset + row.Dot(pass.fvPsi.data());
      uint32_t s = 0;
      const double mu = fOwner.fFamily.fpLink->InverseLink(eta, &s);
      const double y = row.fDependent;
      IQVRLogLikeFunc& logLike = *fpLogLike;
      bool valid = !row.fbInvalid && IsUsableLinkValue(mu, s) &&
                   !MCMV::IsMissing(logLike.AddKernel(y, mu, row.fFreqWeight, row.fOmegaWeight));
      if (valid) {
        const double a = logLike.ParamDerivative(mu, y, row.fFreqWeight, row.fOmegaWeight);
        const double b = logLike.ParamSecondDerivative(mu, y, row.fFreqWeight, row.fOmegaWeight);
        valid = !MCMV::IsMissing(a) && !MCMV::IsMissing(b);
        if (valid) {
          fD1 += a;
          fD2 += b;
        }
      }
      if (valid) {
        ++fNValid;
      } else {
        ++fNBad;
      }
    }
  };

  // The Tweedie series window: the extremes over the records.
  struct alignas(kQVRCacheLine) TweedieSlot {
    const QVRStatFactory& fOwner;
    std::unique_ptr<IQVRLogLikeFunc> fpLogLike;

    explicit TweedieSlot(const QVRStatFactory& owner) : fOwner(owner) {}
    QVRLogLikeTweedie& Tweedie() { return static_cast<QVRLogLikeTweedie&>(*fpLogLike); }
    void Begin() { fpLogLike = fOwner.fFamily.fpLogLike->Clone(); }
    void Clear() { Tweedie().StartIndexBounds(); }
    void Add(const QVRSparseRow& row) { Tweedie().GatherIndexBounds(row.fDependent, row.fOmegaWeight); }
  };

  explicit Passes(QVRStatFactory& owner)
      : fRunner(owner.fDesignMatrix),
        fLikelihood(owner.fDesignMatrix,
                    {[&owner] { return std::make_unique<LikelihoodSlot>(owner); }, [](LikelihoodSlot& s) { s.Begin(); },
                     [this](LikelihoodSlot& s) {
                       s.fSums.fKernel = s.fpLogLike->GetKernel();
                       s.fSums.fNonKernel = s.fpLogLike->GetNonKernel();
                       fTotal.Combine(s.fSums);
                     }}),
        fScale(owner.fDesignMatrix, {[&owner] { return std::make_unique<ScaleSlot>(owner); },
                                     [](ScaleSlot& s) { s.Begin(); },
                                     [this](ScaleSlot& s) {
                                       fScaleKernel += s.fpLogLike->GetKernel();
                                       fScaleD1 += s.fD1;
                                       fScaleD2 += s.fD2;
                                       fScaleValid += s.fNValid;
                                       fScaleBad += s.fNBad;
                                     }}),
        fTweedie(owner.fDesignMatrix, {[&owner] { return std::make_unique<TweedieSlot>(owner); },
                                       [](TweedieSlot& s) { s.Begin(); },
                                       [&owner](TweedieSlot& s) {
                                         static_cast<QVRLogLikeTweedie&>(*owner.fFamily.fpLogLike)
                                             .MergeIndexBounds(s.Tweedie());
                                       }}) {}

  QVRChunkedPass fRunner;
  QVRLikelihoodSums fTotal;
  QVRRowPass<LikelihoodSlot> fLikelihood;
  double fScaleKernel = 0.0;
  double fScaleD1 = 0.0;
  double fScaleD2 = 0.0;
  int32_t fScaleValid = 0;
  int32_t fScaleBad = 0;
  QVRRowPass<ScaleSlot> fScale;
  QVRRowPass<TweedieSlot> fTweedie;
};

QVRStatFactory::QVRStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fLogLikelihood(MCMV::gMissingValue),
      fbScaleEstimated(::IsScaleEstimated(designMatrix.GetSettings())),
      fbKEstimated(::IsKEstimated(designMatrix.GetSettings())),
      fbCanonical(designMatrix.GetSettings().IsCanonicalLink()),
      fbBinomial(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Binomial),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()),
      fbTweedie(designMatrix.GetSettings().GetDistType() == QVR::DistributionType::Tweedie),
      fpPasses(std::make_unique<Passes>(*this)) {}

QVRStatFactory::~QVRStatFactory() = default;

void QVRStatFactory::BeginPass(std::span<const double> beta, bool withBase) {
  Passes& pass = *fpPasses;
  const QVRAccumulationMap& map = fDesignMatrix.GetAccumulationMap();
  pass.fvPsi.resize(beta.size());
  map.ToAccumulation(beta.data(), pass.fvPsi.data());
  std::vector<int32_t> positions = fActive.GetParams();
  if (withBase) {
    positions = map.WithBase(fActive.GetParams(), pass.fvKeep);
  } else {
    pass.fvKeep.assign(positions.size(), 1);
  }
  pass.fSet.Build(std::move(positions), fDesignMatrix.GetParamSize());
}

QVRStatus& QVRStatFactory::PrepareTweedie(QVRStatus& status, double phi) {
  // The series window depends on φ only; it is recomputed when φ changed or
  // was never set.
  auto* tweedie = static_cast<QVRLogLikeTweedie*>(fFamily.fpLogLike.get());
  if (fbTweedieReady && fTweediePhi == phi && tweedie->HasIndexBounds()) return status;
  tweedie->Reset(phi);
  tweedie->StartIndexBounds();
  fpPasses->SetPhi(phi);
  if (fpPasses->fRunner.Run(status, fpPasses->fTweedie).IsError()) return status;
  if (tweedie->ComputeIndexBounds() == QVRTweedieBounds::kNoValidRecord)
    return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  fbTweedieReady = true;
  fTweediePhi = phi;
  return status;
}

QVRStatus& QVRStatFactory::Compute(QVRStatus& status, std::span<const double> beta, double phi, bool expectedHessian,
                                   bool logLikelihoodOnly) {
  status = QVRStatus();
  fSeparation = QVRSeparationStats();
  const int32_t p = fDesignMatrix.GetParamSize();
  if (!fFamily.IsComplete() || static_cast<int32_t>(beta.size()) != p)
    return status = QVRStatus(ErrorCode::InternalError, false);
  fFamily.fpLogLike->Reset(phi);
  if (fbTweedie && PrepareTweedie(status, phi).IsError()) return status;

  fNBadRecords = 0;
  fNValidRecords = 0;
  fLogLikelihood = MCMV::gMissingValue;
  fNonKernel = 0.0;
  fActive.Build(fDesignMatrix, &fRedundancy);
  // The canonical-link shortcut holds for the exponential families; the
  // cumulative-link multinomial always uses its true observed information.
  const bool observed = !expectedHessian && (fDesignMatrix.IsMultinomial() || !fbCanonical);
  // The cross terms of log φ or log k differ between the two informations
  // whatever the link.
  fbExpectedExtra = expectedHessian;
  Passes& pass = *fpPasses;
  BeginPass(beta, true);
  pass.SetPhi(phi);
  pass.fbObserved = observed;
  pass.fbLLOnly = logLikelihoodOnly;
  if (!logLikelihoodOnly) {
    fGradient.Reset(p, phi, HasExtraParameter());
    QVRHessianMatrix::Flags flags;
    flags.fbCanonical = fbCanonical;
    flags.fbExpected = !observed;
    flags.fbNegBinDistribution = fFamily.fbNegBinomial;
    flags.fbNegBinLink = fFamily.fbNegBinLink;
    flags.fLinkParam = fFamily.fbNegBinLink ? fFamily.GetK() : fSettings.GetLinkParam();
    fHessian.Reset(p, phi, HasExtraParameter(), flags);
  }
  pass.fTotal.Reset(pass.fSet.Size(), HasExtraParameter() && !logLikelihoodOnly);

  if (pass.fRunner.Run(status, pass.fLikelihood).IsError()) return status;
  const QVRLikelihoodSums& total = pass.fTotal;
  fNValidRecords = total.fNValid;
  fNBadRecords = total.fNBad;
  fSeparation = total.fSeparation;
  if (fNBadRecords > 0 && fNValidRecords == 0)
    return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  fLogLikelihood = std::isfinite(total.fKernel) ? total.fKernel : MCMV::gMissingValue;
  fNonKernel = total.fNonKernel;
  if (MCMV::IsMissing(fLogLikelihood)) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  if (!logLikelihoodOnly) FinishDerivatives();
  return status;
}

void QVRStatFactory::FinishDerivatives() {
  Passes& pass = *fpPasses;
  QVRLikelihoodSums& total = pass.fTotal;
  const std::vector<int32_t>& positions = pass.fSet.GetPositions();
  double* h = total.MapToDesign(fDesignMatrix.GetAccumulationMap(), positions);
  fGradient.Finish(positions, pass.fvKeep, total.Gradient().data(), total.GetExtraGradient());
  fHessian.Finish(positions, pass.fvKeep, h, total.HasExtra() ? total.ExtraRow().data() : nullptr,
                  total.GetExtraDiagonal());
}

template <class Policy>
bool QVRStatFactory::Passes::LikelihoodSlot::AddRecord(const QVRSparseRow& row, const Passes& pass,
                                                       const typename Policy::Link& link,
                                                       const typename Policy::Variance& variance,
                                                       typename Policy::LogLike& logLike) {
  const double eta = row.fOffset + row.Dot(pass.fvPsi.data());
  uint32_t linkStatus = 0;
  const double mu = link.InverseLink(eta, &linkStatus);
  if (!IsUsableLinkValue(mu, linkStatus)) return false;
  return AddRecordAt<Policy>(row, pass, eta, mu, link, variance, logLike);
}

template <class Policy>
inline bool QVRStatFactory::Passes::LikelihoodSlot::AddRecordAt(const QVRSparseRow& row, const Passes& pass, double eta,
                                                                double mu, const typename Policy::Link& link,
                                                                const typename Policy::Variance& variance,
                                                                typename Policy::LogLike& logLike) {
  constexpr bool kUsual = Policy::kUsualPass;
  const QVRStatFactory& owner = fOwner;
  const double phi = pass.fPhi;
  const double f = row.fFreqWeight;
  const double omega = row.fOmegaWeight;
  const bool binomial = Policy::kMayBeBinomial && owner.fbBinomial;
  const bool binomialSingle = Policy::kMayBeBinomial && owner.fbBinomialSingle;
  const double y = binomialSingle ? owner.fSettings.TransformResponse(row.fDependent) : row.fDependent;
  // A binomial record whose mean is a probability counts as valid even when
  // its terms cannot be formed (the separation case μ = 0 or 1).
  const bool binomialValid = binomial && mu >= 0.0 && mu <= 1.0;
  if (binomialSingle && binomialValid) fSums.fSeparation.Update(y == 1.0 ? mu : 1.0 - mu, std::min(mu, 1.0 - mu));

  // The Poisson model under its canonical log link: log μ is η itself, and
  // the information and gradient weights reduce to f ω μ/φ and f ω (y − μ)/φ
  // (1/(V g′²) = μ, 1/(V g′) = 1), equal to the general formulas up to their
  // rounding. The general checks of V, g′ and g″ are kept as they stand, so
  // that the same records count as valid.
  constexpr bool kPoissonLog = Policy::kPoissonLog;
  double kernel = 0.0;
  if constexpr (kPoissonLog) {
    kernel = logLike.AddKernelAtLog(y, mu, eta, f, omega);
  } else {
    kernel = logLike.AddKernel(y, mu, f, omega);
  }
  if (MCMV::IsMissing(kernel)) return binomialValid;
  if (!kUsual && owner.fbNonKernel) logLike.AddNonKernel(y, f, omega, row.fTrials, binomialSingle ? y : row.fEvents);
  if (!kUsual && pass.fbLLOnly) return true;

  if constexpr (kPoissonLog) {
    if (kUsual || (!pass.fbObserved && !owner.HasExtraParameter())) {
      // The general checks: V = μ > 0 and g′ = 1/μ usable hold whenever
      // g″ = −1/μ² is (μ > 0 and 1/μ² finite: μ from the link's bound on),
      // and φ > 0.
      if (!(mu >= fSmallestLogMean) || !(kUsual || phi > 0.0)) return false;
      fX.Gather(row, pass.fSet);
      const double a = pass.DivideByPhi(f * omega);
      fSums.AddGradientAndRankOne(fX, a * (y - mu), a * mu);
      return true;
    }
  }

  const double v = variance.Variance(mu);
  const double dv = variance.VarianceDerivative(mu);
  uint32_t s1 = 0;
  uint32_t s2 = 0;
  const double g1 = link.Derivative(mu, &s1);
  const double g2 = link.SecondDerivative(mu, &s2);
  if (MCMV::IsMissing(v) || MCMV::IsMissing(dv) || !IsUsableLinkValue(g1, s1) || !IsUsableLinkValue(g2, s2)) return binomialValid;
  if (!(v > 0.0) || g1 == 0.0 || !(phi > 0.0)) return binomialValid;

  double extraD1 = 0.0;
  double extraD2 = 0.0;
  const bool extra = owner.HasExtraParameter();
  if (extra) {
    extraD1 = logLike.ParamDerivative(mu, y, f, omega);
    extraD2 = logLike.ParamSecondDerivative(mu, y, f, omega);
    if (MCMV::IsMissing(extraD1) || MCMV::IsMissing(extraD2)) return binomialValid;
  }

  fX.Gather(row, pass.fSet);
  const double fw = f * omega;
  const double residual = y - mu;
  // r = 1/(φ V g′): the gradient term is f ω (y − μ) r and the expected
  // information's weight f ω r / g′; the observed one adds
  // f ω (y − μ) (V′ g′ + V g″) r / (V g′²).
  const double r = 1.0 / (phi * v * g1);
  double w = fw * r / g1;
  if (pass.fbObserved) w += fw * residual * (dv * g1 + v * g2) * r / (v * g1 * g1);
  fSums.AddGradientAndRankOne(fX, fw * residual * r, w);
  if (extra) {
    // Cross terms of β with log φ or log k. Those proportional to y − μ have
    // expectation 0 (β and the ancillary parameter are orthogonal), and the
    // expected information leaves them out: the expected β block bordered by
    // observed cross terms need not be positive definite away from the
    // maximum, and Fisher scoring then stopped at its first step. Only the
    // negative binomial link's term, which does not involve y, stays. The
    // diagonal element stays the observed curvature in log φ or log k: that
    // one-parameter problem is known exactly at fixed β, and its expected
    // curvature is far too small where φ or k is far from its optimum.
    double c = 0.0;
    if (owner.fbExpectedExtra && !owner.fFamily.fbNegBinLink) {
      c = 0.0;
    } else if (!owner.fFamily.fbNegBinomial) {
      c = -fw * residual / (v * phi * g1);
    } else if (!owner.fFamily.fbNegBinLink) {
      const double k = owner.fFamily.GetK();
      const double km1 = k * mu + 1.0;
      c = -fw * k * residual / (km1 * km1 * phi * g1);
    } else {
      c = fw * mu / phi;
    }
    fSums.AddExtraGradient(extraD1);
    fSums.AddExtra(fX, -c, -extraD2);
  }
  return true;
}

QVRStatus& QVRStatFactory::ComputeScaleTerms(QVRStatus& status, std::span<const double> beta, double phi, double& ll,
                                             double& d1, double& d2) {
  status = QVRStatus();
  ll = d1 = d2 = MCMV::gMissingValue;
  if (!fFamily.IsComplete() || fDesignMatrix.IsMultinomial() ||
      static_cast<int32_t>(beta.size()) != fDesignMatrix.GetParamSize())
    return status = QVRStatus(ErrorCode::InternalError, false);
  fFamily.fpLogLike->Reset(phi);
  if (fbTweedie && PrepareTweedie(status, phi).IsError()) return status;
  Passes& pass = *fpPasses;
  // Every parameter enters the linear predictor, aliased ones with 0.
  fActive.Build(fDesignMatrix, nullptr);
  BeginPass(beta, false);
  pass.SetPhi(phi);
  pass.fScaleKernel = pass.fScaleD1 = pass.fScaleD2 = 0.0;
  pass.fScaleValid = pass.fScaleBad = 0;
  if (pass.fRunner.Run(status, pass.fScale).IsError()) return status;
  fNValidRecords = pass.fScaleValid;
  fNBadRecords = pass.fScaleBad;
  if (fNValidRecords == 0) return status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
  if (!std::isfinite(pass.fScaleKernel)) return status = QVRStatus(ErrorCode::CantBuildModel, false);
  ll = pass.fScaleKernel;
  d1 = pass.fScaleD1;
  d2 = pass.fScaleD2;
  return status;
}
