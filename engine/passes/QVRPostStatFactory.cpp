/*
 * Computes the after-fit statistics at β: the log-likelihood constant (the non-kernel sum), the
 * deviance, the Pearson sum and a count of invalid records. A chunked record pass runs Slots; each
 * Slot owns clones of the family's log-likelihood, deviance and Pearson objects, and a merge step
 * adds its sums into the Passes totals. Grouped responses (binomial single-trial or multinomial)
 * then get one serial term per subpopulation through AddGrouped, using the family's own deviance
 * and Pearson objects, which Compute resets first. ComputeConstant runs only the constant part of
 * the record pass.
 */
#include "engine/passes/QVRPostStatFactory.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRChunkedPass.h"
#include "engine/passes/QVRRowPass.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

// The record pass: per chunk, copies of the family's sums.
struct QVRPostStatFactory::Passes {
  // Aligned on a cache line so that one thread's slot never shares a line with another thread's.
  struct alignas(kQVRCacheLine) Slot {
    const QVRPostStatFactory& fOwner;
    std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
    std::unique_ptr<IQVRDevianceFunc> fpDeviance;
    std::unique_ptr<IQVRPearsonFunc> fpPearson;
    int32_t fNInvalid = 0;

    explicit Slot(const QVRPostStatFactory& owner) : fOwner(owner) {}
    // Each slot works on its own clones, so threads never write into the family's objects.
    void Begin() {
      fpLogLike = fOwner.fFamily.fpLogLike->Clone();
      fpDeviance = fOwner.fFamily.fpDeviance->Clone();
      fpPearson = fOwner.fFamily.fpPearson->Clone();
    }
    // The log-likelihood clone is reset with this pass's φ, which RecordPass stores before
    // running.
    void Clear() {
      fpLogLike->Reset(fOwner.fpPasses->fPhi);
      fpDeviance->Reset();
      fpPearson->Reset();
      fNInvalid = 0;
    }
    // Every valid non-multinomial record adds its non-kernel term. Deviance and Pearson terms are
    // added only for ungrouped responses in a full pass.
    void Add(const QVRSparseRow& row) {
      const Passes& pass = *fOwner.fpPasses;
      if (row.fbInvalid) {
        ++fNInvalid;
        return;
      }
      // Individual multinomial records have a multinomial coefficient of 1.
      if (fOwner.fDesignMatrix.IsMultinomial()) return;
      const double f = row.fFreqWeight;
      const double omega = row.fOmegaWeight;
      const bool single = fOwner.fbBinomialSingle;
      // For a binomial single-trial response, the transformed y also serves as the event count.
      const double y = single ? fOwner.fSettings.TransformResponse(row.fDependent) : row.fDependent;
      fpLogLike->AddNonKernel(y, f, omega, row.fTrials, single ? y : row.fEvents);
      if (pass.fbConstantOnly || single) return;
      // ψ is β in accumulation coordinates. A constant-only pass returns before this point, so ψ
      // is never read when RecordPass gets a null β.
      const double eta = row.fOffset + row.Dot(pass.fvPsi.data());
      uint32_t s = 0;
      const double mu = fOwner.fFamily.fpLink->InverseLink(eta, &s);
      // A link failure flag or a missing mean makes the record invalid, and it then adds no
      // deviance or Pearson term.
      if (s != 0 || MCMV::IsMissing(mu)) {
        ++fNInvalid;
        return;
      }
      const double v = fOwner.fFamily.fpVariance->Variance(mu);
      // If the variance is missing, the Pearson term is never added. A record counts once as
      // invalid even if both terms fail.
      const bool d = !MCMV::IsMissing(fpDeviance->AddRecord(mu, y, f, omega, 1.0));
      const bool p = !MCMV::IsMissing(v) && !MCMV::IsMissing(fpPearson->AddRecord(mu, y, v, f, omega, 1.0));
      if (!d || !p) ++fNInvalid;
    }
  };

  explicit Passes(QVRPostStatFactory& owner)
      : fRunner(owner.fDesignMatrix),
        fWork(owner.fDesignMatrix, {[&owner] { return std::make_unique<Slot>(owner); }, [](Slot& s) { s.Begin(); },
                                    [this](Slot& s) {
                                      // The constant follows the same rule as the chunk sums: once
                                      // any slot's non-kernel sum is missing, the total stays
                                      // missing.
                                      const double c = s.fpLogLike->GetNonKernel();
                                      fConstant = MCMV::IsMissing(fConstant) || MCMV::IsMissing(c)
                                                      ? MCMV::gMissingValue
                                                      : fConstant + c;
                                      fDeviance += s.fpDeviance->GetSum();
                                      fPearson += s.fpPearson->GetSum();
                                      fNInvalid += s.fNInvalid;
                                    }}) {}

  // Filled only when RecordPass is given β; otherwise it keeps its earlier contents, which a
  // constant-only pass does not read.
  std::vector<double> fvPsi;
  double fPhi = 1.0;
  bool fbConstantOnly = false;
  QVRChunkedPass fRunner;
  double fConstant = 0.0;
  double fDeviance = 0.0;
  double fPearson = 0.0;
  int32_t fNInvalid = 0;
  QVRRowPass<Slot> fWork;
};

QVRPostStatFactory::QVRPostStatFactory(QVRDesignMatrix& designMatrix)
    : fDesignMatrix(designMatrix),
      fSettings(designMatrix.GetSettings()),
      fFamily(designMatrix.GetSettings(), designMatrix.GetSumWeights()),
      fbBinomialSingle(designMatrix.GetSettings().IsBinomialSingle()),
      fpPasses(std::make_unique<Passes>(*this)) {
  // A complete multinomial family accumulates grouped statistics over NThresholds + 1 categories.
  if (designMatrix.IsMultinomial() && fFamily.IsComplete()) {
    fpAccumPost = std::make_unique<QVRAccumStatsPost>(fFamily.fpLink.get(), fFamily.fpDeviance.get(),
                                                      fFamily.fpPearson.get(), designMatrix.GetNThresholds() + 1,
                                                      designMatrix.GetParamSize());
  }
}

QVRPostStatFactory::~QVRPostStatFactory() = default;

bool QVRPostStatFactory::AddGrouped(const QVRDesignMatrixRow& row, const double* beta,
                                    const std::vector<double>& weights, double total) {
  // For the binomial case, η is formed from the design row's effect values and β directly, not
  // from ψ. Frequency 1 is passed because the subpopulation's trials are already in y.
  if (fpAccumPost) return fpAccumPost->Add(row, beta, weights.data(), total);
  // Binomial subpopulation: proportion y of N = Σ f ω trials.
  double eta = row.fOffset;
  for (size_t j = 0; j < row.fvEffectValues.size(); ++j) eta += row.fvEffectValues[j] * beta[j];
  uint32_t s = 0;
  const double mu = fFamily.fpLink->InverseLink(eta, &s);
  if (s != 0 || MCMV::IsMissing(mu)) return false;
  const double v = fFamily.fpVariance->Variance(mu);
  const bool deviance =
      !MCMV::IsMissing(fFamily.fpDeviance->AddRecord(mu, row.fDependent, 1.0, row.fOmegaWeight, 1.0));
  const bool pearson = !MCMV::IsMissing(v) &&
                       !MCMV::IsMissing(fFamily.fpPearson->AddRecord(mu, row.fDependent, v, 1.0, row.fOmegaWeight, 1.0));
  return deviance && pearson;
}

// The totals are zeroed before each run so that repeated calls never add into earlier results.
QVRStatus& QVRPostStatFactory::RecordPass(QVRStatus& status, const double* beta, double phi, bool constantOnly) {
  Passes& pass = *fpPasses;
  pass.fPhi = phi;
  pass.fbConstantOnly = constantOnly;
  if (beta != nullptr) {
    pass.fvPsi.resize(static_cast<size_t>(fDesignMatrix.GetParamSize()));
    fDesignMatrix.GetAccumulationMap().ToAccumulation(beta, pass.fvPsi.data());
  }
  pass.fConstant = pass.fDeviance = pass.fPearson = 0.0;
  pass.fNInvalid = 0;
  return pass.fRunner.Run(status, pass.fWork);
}

QVRStatus& QVRPostStatFactory::ComputeConstant(QVRStatus& status, double phi) {
  status = QVRStatus();
  // Stays missing on any failure. For a multinomial model it is 0, because every record's
  // coefficient is 1.
  fConstant = MCMV::gMissingValue;
  if (!fFamily.IsComplete()) return status = QVRStatus(ErrorCode::InternalError, false);
  fFamily.fpLogLike->Reset(phi);
  if (fDesignMatrix.IsMultinomial()) {
    fConstant = 0.0;
    return status;
  }
  if (RecordPass(status, nullptr, phi, true).IsError()) return status;
  fConstant = fpPasses->fConstant;
  return status;
}

QVRStatus& QVRPostStatFactory::Compute(QVRStatus& status, std::span<const double> beta, double phi) {
  status = QVRStatus();
  // All outputs start missing, so an error or a cancellation leaves missing values, not stale
  // ones.
  fDeviance = fPearson = fConstant = MCMV::gMissingValue;
  fNInvalid = 0;
  if (!fFamily.IsComplete() || static_cast<int32_t>(beta.size()) != fDesignMatrix.GetParamSize())
    return status = QVRStatus(ErrorCode::InternalError, false);
  IQVRLogLikeFunc& logLike = *fFamily.fpLogLike;
  IQVRDevianceFunc& deviance = *fFamily.fpDeviance;
  IQVRPearsonFunc& pearson = *fFamily.fpPearson;
  // The family's own objects are reset because the grouped loop below adds into them directly.
  logLike.Reset(phi);
  deviance.Reset();
  pearson.Reset();
  const bool grouped = fbBinomialSingle || fDesignMatrix.IsMultinomial();
  MCStopProcessor* stop = fSettings.GetStopProcessor();

  // Record pass: the log-likelihood constant, and the terms of ungrouped responses.
  const double* b = beta.data();
  if (RecordPass(status, b, phi, false).IsError()) return status;
  fNInvalid = fpPasses->fNInvalid;
  fConstant = fpPasses->fConstant;

  // Grouped responses: one term per subpopulation.
  if (grouped) {
    double total = 0.0;
    QVRStatus rowStatus;
    // Checks for a stop request before each subpopulation. A failed row fetch or a failed
    // AddGrouped counts one invalid subpopulation, and the loop continues.
    for (int32_t i = 0; i < fDesignMatrix.GetNSubpopulations(); ++i) {
      if (stop != nullptr && stop->IsStopped()) return status = QVRStatus::Cancelled();
      if (!fDesignMatrix.GetSubpopulationRow(rowStatus, i, fRow, fvWeights, total).IsOK() ||
          !AddGrouped(fRow, b, fvWeights, total))
        ++fNInvalid;
    }
    // For grouped responses the record pass added no deviance or Pearson terms, so both come from
    // the subpopulation loop alone.
    fDeviance = deviance.GetSum();
    fPearson = pearson.GetSum();
  } else {
    fDeviance = fpPasses->fDeviance;
    fPearson = fpPasses->fPearson;
  }
  return status;
}
