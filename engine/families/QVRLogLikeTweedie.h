// Tweedie log-likelihood for 1 < p < 2: the compound Poisson-gamma
// distribution, with an atom at y = 0 and a density on y > 0 evaluated by the
// series of Dunn and Smyth.
//
// With alpha = (2 - p)/(1 - p) < 0 and, for a record with y > 0 and weight w,
//   log z   = alpha log(p-1) - alpha log y - log(2-p) - (1-alpha) log phi
//             + (1-alpha) log w,
//   log W_j = j log z - lnGamma(j + 1) - lnGamma(-j alpha),   j = 1, 2, ...,
// the density is exp((w/phi)[y mu^(1-p)/(1-p) - mu^(2-p)/(2-p)]) (1/y) sum_j W_j,
// and P(Y = 0) = exp(-(w/phi) mu^(2-p)/(2-p)).
//
// The series is summed over one index window [lower, upper] shared by all
// records. ComputeIndexBounds finds it from the extremes of log z and of the
// index of the largest term, jmax = w y^(2-p)/((2-p) phi), over the records:
// with c = 1 - alpha + alpha log(-alpha) and T(J, L) = J (c + L - (1-alpha)
// log J) (Stirling's approximation of log W_J), the window ends where T falls
// 37 below its peak (1 - alpha) jmax, i.e. the neglected terms are below
// e^-37 of the largest. The bounds depend on phi: compute them after Reset(phi)
// and again whenever phi changes.
//
// Kernel of a record: f[(w/phi)(y mu^(1-p)/(1-p) - mu^(2-p)/(2-p)) + log sum W_j]
// for y > 0 (needs w > 0, mu != 0, the bounds and a successful series);
// -(w/phi) f mu^(2-p)/(2-p) for y = 0. Non-kernel: -f log y for y > 0, nothing
// for y = 0, missing for y < 0. p outside (1, 2) makes every record missing.
//
// d/dlog phi of a record, from the values cached by the last AddKernel (the
// caller evaluates it right after AddKernel for the same record), with
// D1 = (alpha-1) sum j W_j / sum W_j, D2 = (alpha-1)^2 sum j^2 W_j / sum W_j,
// A = y w mu^(1-p)/((1-p) phi), B = w mu^(2-p)/((2-p) phi):
//   y > 0:  (D1 - A + B) f,      second (D2 - D1^2 + A - B) f;
//   y = 0:  the zero-response term Z = (w/phi) f mu^(2-p)/(2-p),  second -Z.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

#include "engine/families/QVRLogLikeFunc.h"

// What a computation of the index bounds found.
enum class QVRTweedieBounds {
  kSet,               // both bounds set
  kAllResponsesZero,  // no record with y > 0 at all: nothing to sum, no error
  kNoValidRecord,     // records with y != 0 exist but none could be used, or
                      // the window would not fit the 32-bit indices: the
                      // caller reports AllInvalidRecordsForLinkFunction
};

class QVRLogLikeTweedie : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeTweedie>(*this); }
  static constexpr uint32_t kIndexNotSet = 0xFFFFFFFFu;

  explicit QVRLogLikeTweedie(double p);

  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double ParamDerivative(double mu, double y, double f, double w) const override;
  double ParamSecondDerivative(double mu, double y, double f, double w) const override;
  void Display(std::ostream& out) const override;

  // The preparation pass, fed one record at a time by the caller's data pass:
  // StartIndexBounds, GatherIndexBounds for every record, ComputeIndexBounds.
  // Bounds that are set stay set until recomputed or cleared.
  void StartIndexBounds();
  void GatherIndexBounds(double y, double w);
  QVRTweedieBounds ComputeIndexBounds();
  // Adds what another object gathered (a chunk of the same pass) to what
  // this one gathered.
  void MergeIndexBounds(const QVRLogLikeTweedie& other);
  // The same over responses and weights held in memory (equal lengths).
  QVRTweedieBounds ComputeIndexBounds(std::span<const double> y, std::span<const double> w);
  void ClearIndexBounds();

  bool HasIndexBounds() const { return fLowerIndex != kIndexNotSet && fUpperIndex != kIndexNotSet; }
  uint32_t GetLowerIndex() const { return fLowerIndex; }
  uint32_t GetUpperIndex() const { return fUpperIndex; }
  double GetPower() const { return fPower; }
  double GetAlpha() const { return fAlpha; }

 private:
  double LogZ(double y, double w) const;
  // Sums the series for one record and fills the per-record cache; false when
  // the record cannot be evaluated.
  bool EvaluateSeries(double y, double w, double mu1p, double mu2p);
  void ClearRecordCache();

  const double fPower;                  // p
  uint32_t fLowerIndex = kIndexNotSet;  // "The lower index boundary"
  uint32_t fUpperIndex = kIndexNotSet;  // "The upper index boundary"
  double fAlpha;                        // (2-p)/(1-p), missing unless 1 < p < 2
  // Per-record cache written by AddKernel.
  double fLogSumW;                      // log sum_j W_j
  double fZeroTerm;                     // Z of a record with y = 0
  double fD1;
  double fD2;
  double fA;
  double fB;
  // Extremes gathered by the preparation pass.
  double fMinLogZ = 0.0;
  double fMaxLogZ = 0.0;
  double fMinJMax = 0.0;
  double fMaxJMax = 0.0;
  int64_t fNGathered = 0;     // records with y > 0 and w > 0 that qualified
  int64_t fNUnusable = 0;     // records with y != 0 that did not
};
