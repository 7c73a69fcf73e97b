/*
 * Estimates the working correlation of the univariate GEE from the fit's residuals and is the base
 * of the multinomial block variant. ComputeWorkCorr stores p, dispatches by structure, and
 * afterwards decides whether every correlation the structure uses went unestimated. The estimated
 * structures call GatherSums, which passes over the subjects through ForEachSubject and
 * accumulates the residual sum of squares, observation counts and products of residual pairs, with
 * a rescaled second pass when magnitudes are extreme. An Adjust method then turns the counts into
 * the dispersion φ and the divisors, and Correlation turns each sum into a clamped coefficient.
 * CreateWorkCorrelation picks the block variant for a multinomial design.
 */
#include "gee/correlation/GEEWorkCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/settings/QVRSettings.h"
#include "gee/correlation/GEEWorkCorrForMultinomial.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
constexpr double kMissing = MCMV::gMissingValue;
// Residuals whose largest magnitude lies in this range need no rescaling:
// their products and sums neither overflow nor lose precision.
constexpr double kSafeLow = 0x1p-500;
constexpr double kSafeHigh = 0x1p+500;
} // namespace

GEEWorkCorrelation::GEEWorkCorrelation(const QVR::QVRSettings& settings, GEEDesignMatrix& design)
    : fSettings(settings),
      fDesign(design),
      fType(settings.GetWorkCorrType()),
      fbAdjust(settings.GetAdjustWorkCorr()),
      fvFixedValues(settings.GetWorkCorrMatrix()),
      fMDependent(settings.GetMDependent()),
      fNPositions(design.GetNPositions()),
      fReader(design),
      fUnits(settings, design) {
  // fvScaleUp[i] holds 16^(i+1) and fvScaleDown[i] holds its reciprocal, so index 0 is 16.
  double up = 1.0;
  for (int i = 0; i < kNScale; ++i) {
    up *= 16.0;
    fvScaleUp.push_back(up);
    fvScaleDown.push_back(1.0 / up);
  }
}

GEEWorkCorrelation::~GEEWorkCorrelation() = default;

void GEEWorkCorrelation::SetDistParam(double k) {
  // Only the negative binomial passes its k on to the residual units.
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) fUnits.SetK(k);
}

QVRStatus& GEEWorkCorrelation::ComputeWorkCorr(QVRStatus& status, std::span<const double> beta, double p,
                                               MCSymMatrix& r) {
  status = QVRStatus();
  // Set before the dispatch because Estimate, AdjustOne, AdjustVector and AdjustMatrix all read
  // fP.
  fP = p;
  fUnestimated.SetNRows(fNPositions);
  fbNoneEstimated = false;
  using T = QVR::WorkCorrType;
  switch (fType) {
    // Independent and Fixed estimate nothing and return directly, which leaves fbNoneEstimated
    // false.
    case T::Independent: return Independent(status, r);
    case T::Fixed: return Fixed(status, fvFixedValues, r);
    case T::AR1: AR1(status, beta, r); break;
    case T::Exchangeable: Exchangeable(status, beta, r); break;
    case T::MDependent: MDependent(status, beta, r); break;
    case T::Unstructured: Unstructured(status, beta, r); break;
  }
  if (status.IsError()) return status;
  // None estimated: no pair of positions exists (t = 1), or every one that
  // the structure uses, and those beyond its reach (m-dependent), is marked.
  bool none = true;
  // m here is the unclamped floor. With t = 4 and m = 1, only (1, 0), (2, 1) and (3, 2) count, and
  // none stays true when all three are marked.
  const int32_t m = static_cast<int32_t>(std::floor(fMDependent));
  for (int32_t j = 1; j < fNPositions && none; ++j) {
    for (int32_t k = 0; k < j && none; ++k) {
      const bool used = fType != T::MDependent || j - k <= m;
      if (used && fUnestimated.GetElem(j, k) == 0.0) none = false;
    }
  }
  fbNoneEstimated = none;
  return status;
}

QVRStatus& GEEWorkCorrelation::ForEachSubject(QVRStatus& status, std::span<const double> beta,
                                              const std::function<void(const GEESubjectUnits&, double)>& visit) {
  status = QVRStatus();
  // The residual units must be complete before any pass, and a reader that cannot restart is an
  // error too.
  if (!fUnits.IsComplete()) return status = QVRStatus(ErrorCode::InternalError, false);
  if (!fReader.NewPass()) return status = QVRStatus(ErrorCode::NewPass, false);
  // The loop ends when Next returns false, and the status it leaves is what the caller receives.
  // Each subject is visited with its weight f.
  while (fReader.Next(status, fSubject)) {
    fUnits.Build(fSubject, beta, false, fSubjectUnits);
    visit(fSubjectUnits, fSubject.fWeight);
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::GatherSums(QVRStatus& status, std::span<const double> beta, int32_t maxLag,
                                          bool totalsOnly) {
  const int32_t t = fNPositions;
  // Per-subject scratch holds the scaled residual at each position and whether that position was
  // already seen. It is allocated once and cleared after every subject.
  fvByPosition.assign(static_cast<size_t>(t), 0.0);
  fvObserved.assign(static_cast<size_t>(t), 0);
  std::vector<int32_t> observed;
  double largest = 0.0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // All accumulators restart from zero on each attempt, so a rescaled second pass replaces the
    // first pass's sums.
    fN = fSSR = fTotalS = fTotalK = 0.0;
    if (!totalsOnly) {
      fPairS.SetNRows(t);
      fPairK.SetNRows(t);
    }
    largest = 0.0;
    ForEachSubject(status, beta, [&](const GEESubjectUnits& units, double f) {
      observed.clear();
      double sum = 0.0;
      double squares = 0.0;
      for (int32_t u = 0; u < units.fNUnits; ++u) {
        const int32_t k = units.fvIndex[static_cast<size_t>(u)];
        // Only a subject's first unit at a position counts, and positions out of range are
        // skipped.
        if (k < 0 || k >= t || fvObserved[static_cast<size_t>(k)]) continue;
        const double r = units.fvResidual[static_cast<size_t>(u)] * fScale;
        largest = std::max(largest, std::fabs(r));
        fvByPosition[static_cast<size_t>(k)] = r;
        fvObserved[static_cast<size_t>(k)] = 1;
        observed.push_back(k);
        sum += r;
        squares += r * r;
      }
      const double n = static_cast<double>(observed.size());
      fN += f * n;
      fSSR += f * squares;
      // Half of sum² minus the squares is the sum of products over distinct pairs. Residuals 1, 2,
      // 3 give (36 − 14)/2 = 11 = 2 + 3 + 6, and n = 3 gives 3 pairs.
      fTotalS += f * 0.5 * (sum * sum - squares);
      fTotalK += f * 0.5 * n * (n - 1.0);
      if (!totalsOnly) {
        std::sort(observed.begin(), observed.end());
        for (size_t a = 1; a < observed.size(); ++a) {
          const int32_t j = observed[a];
          for (size_t b = a; b-- > 0;) {
            const int32_t k = observed[b];
            // Sorted positions make the lag grow as b falls, so the break skips every farther
            // pair.
            if (maxLag >= 0 && j - k > maxLag) break;
            fPairS.LowerStorage()(j, k) += f * fvByPosition[static_cast<size_t>(j)] * fvByPosition[static_cast<size_t>(k)];
            fPairK.LowerStorage()(j, k) += f;
          }
        }
      }
      for (const int32_t k : observed) fvObserved[static_cast<size_t>(k)] = 0;
    });
    if (status.IsError()) return status;
    // Residuals too large or too small for plain products: one more pass
    // with every residual scaled by a power of 16 near 1/largest.
    const double x = largest / fScale;
    // Stops after the second attempt, or when the unscaled largest magnitude lies within 2^−500 …
    // 2^500, or when it is zero, NaN, infinite or exactly 1.
    if (attempt == 1 || (x >= kSafeLow && x <= kSafeHigh) || !(x > 0.0) || x == 1.0 || !std::isfinite(x)) break;
    // e is the base-16 log of the largest magnitude. x = 2^600 gives e = 150, and the scale
    // becomes fvScaleDown[150] = 16^−151 (or the last entry if the table is shorter), which brings
    // x to about 2^−4.
    const double e = std::log(x) / std::log(16.0);
    fScale = x > 1.0 ? fvScaleDown[static_cast<size_t>(std::min<int>(static_cast<int>(e), kNScale - 1))]
                     : fvScaleUp[static_cast<size_t>(std::min<int>(static_cast<int>(-e), kNScale - 1))];
  }
  // The sums stay in scaled units: S and the sum of squares both carry scale², so φ does too and
  // S/K/φ is unchanged. The scale returns to 1 for the next call.
  fScale = 1.0;
  return status;
}

double GEEWorkCorrelation::Correlation(double s, double k, double phi) {
  // A missing or zero count or φ gives 0 instead of a division.
  if (MCMV::IsMissing(k) || MCMV::IsMissing(phi) || k == 0.0 || phi == 0.0) return 0.0;
  double alpha = s / k / phi;
  // Clamped to just inside (−1, 1): s = 9, k = 3 and φ = 2 give 1.5, which is stored as 1 −
  // kRidge.
  if (alpha >= 1.0) alpha = 1.0 - kRidge;
  if (alpha <= -1.0) alpha = kRidge - 1.0;
  return alpha;
}

QVRStatus& GEEWorkCorrelation::AdjustOne(QVRStatus& status, double count, double& phi, double& adjusted) const {
  status = QVRStatus();
  // Adjusts by p only when asked and when both the total observations and this count exceed p. N =
  // 50, p = 3 and SSR = 94 give φ = 2 and a count reduced by 3.
  if (fbAdjust && fN > fP && count > fP) {
    phi = fSSR / (fN - fP);
    adjusted = count - fP;
  } else if (fN > 0.0) {
    phi = fSSR / fN;
    adjusted = count;
  } else {
    // Having no observations at all is the only case that sets an error here.
    phi = adjusted = kMissing;
    status = QVRStatus(ErrorCode::DivideByZero, false);
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::AdjustVector(QVRStatus& status, const std::vector<double>& counts, double& phi,
                                            std::vector<double>& adjusted) const {
  status = QVRStatus();
  // All or nothing: a single count at or below p leaves every count unadjusted. An empty list
  // counts as all above p.
  const bool all = std::all_of(counts.begin(), counts.end(), [this](double k) { return k > fP; });
  const bool adjust = fbAdjust && fN > fP && all;
  // No error is set when fN is 0; φ becomes missing and Correlation then yields 0.
  phi = adjust ? fSSR / (fN - fP) : (fN != 0.0 ? fSSR / fN : kMissing);
  adjusted = counts;
  if (adjust) {
    for (double& k : adjusted) k -= fP;
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::AdjustMatrix(QVRStatus& status, const MCSymMatrix& counts, double& phi,
                                            MCSymMatrix& adjusted) const {
  // The counts below the diagonal, adjusted together like a vector of lags.
  const int32_t t = counts.GetNRows();
  std::vector<double> lower;
  // Reads the lower triangle row by row, (1, 0), (2, 0), (2, 1) and so on, and the same order
  // writes it back below. A single pair with a count at or below p turns off the adjustment for
  // every pair.
  for (int32_t j = 1; j < t; ++j) {
    for (int32_t k = 0; k < j; ++k) lower.push_back(counts.GetElem(j, k));
  }
  std::vector<double> adjustedLower;
  AdjustVector(status, lower, phi, adjustedLower);
  // The copy keeps the diagonal and sizes the result before its lower elements are replaced.
  adjusted = counts;
  size_t next = 0;
  for (int32_t j = 1; j < t; ++j) {
    for (int32_t k = 0; k < j; ++k) adjusted.SetElem(j, k, adjustedLower[next++]);
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::Independent(QVRStatus& status, MCSymMatrix& r) {
  status = QVRStatus();
  r.SetNRows(fNPositions);
  for (int32_t j = 0; j < fNPositions; ++j) r.SetElem(j, j, 1.0);
  return status;
}

QVRStatus& GEEWorkCorrelation::Exchangeable(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherSums(status, beta, -1, true).IsError()) return status;
  double phi = 0.0;
  double k = 0.0;
  if (AdjustOne(status, fTotalK, phi, k).IsError()) return status;
  const double alpha = Correlation(fTotalS, k, phi);
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    for (int32_t c = 0; c < j; ++c) {
      r.SetElem(j, c, alpha);
      // With no pair in any subject, every pair is marked, since all share the one α.
      if (fTotalK == 0.0) MarkUnestimated(j, c);
    }
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::AR1(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherSums(status, beta, 1, false).IsError()) return status;
  double s = 0.0;
  double count = 0.0;
  for (int32_t j = 1; j < fNPositions; ++j) {
    // Only lag-1 pairs were gathered; they are summed over every adjacent pair of positions.
    s += fPairS.GetElem(j, j - 1);
    count += fPairK.GetElem(j, j - 1);
  }
  double phi = 0.0;
  double k = 0.0;
  if (AdjustOne(status, count, phi, k).IsError()) return status;
  const double alpha = Correlation(s, k, phi);
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    double power = 1.0;
    // Walks back from the diagonal so power is α^(j − c): row 3 gets α, α² and α³ at columns 2, 1
    // and 0.
    for (int32_t c = j - 1; c >= 0; --c) {
      power *= alpha;
      r.SetElem(j, c, power);
      if (count == 0.0) MarkUnestimated(j, c);
    }
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::MDependent(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  // The floor of the setting is clamped to 0 … t − 1. With m = 0 the vectors are empty and no
  // off-diagonal element is set.
  const int32_t m = std::max<int32_t>(0, std::min<int32_t>(static_cast<int32_t>(std::floor(fMDependent)),
                                                         fNPositions - 1));
  if (GatherSums(status, beta, m, false).IsError()) return status;
  std::vector<double> s(static_cast<size_t>(m), 0.0);
  std::vector<double> counts(static_cast<size_t>(m), 0.0);
  for (int32_t j = 1; j < fNPositions; ++j) {
    // s and counts hold lag l at index l − 1, and l ≤ j keeps the column j − l valid.
    for (int32_t l = 1; l <= m && l <= j; ++l) {
      s[static_cast<size_t>(l - 1)] += fPairS.GetElem(j, j - l);
      counts[static_cast<size_t>(l - 1)] += fPairK.GetElem(j, j - l);
    }
  }
  double phi = 0.0;
  std::vector<double> adjusted;
  // AdjustVector never sets an error, so its status is not checked.
  AdjustVector(status, counts, phi, adjusted);
  Independent(status, r);
  for (int32_t l = 1; l <= m; ++l) {
    const double alpha = Correlation(s[static_cast<size_t>(l - 1)], adjusted[static_cast<size_t>(l - 1)], phi);
    // Marks by the raw count, not the adjusted one.
    const bool unestimated = counts[static_cast<size_t>(l - 1)] == 0.0;
    for (int32_t j = l; j < fNPositions; ++j) {
      r.SetElem(j, j - l, alpha);
      if (unestimated) MarkUnestimated(j, j - l);
    }
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::Unstructured(QVRStatus& status, std::span<const double> beta, MCSymMatrix& r) {
  if (GatherSums(status, beta, -1, false).IsError()) return status;
  double phi = 0.0;
  MCSymMatrix adjusted;
  AdjustMatrix(status, fPairK, phi, adjusted);
  Independent(status, r);
  for (int32_t j = 1; j < fNPositions; ++j) {
    for (int32_t k = 0; k < j; ++k) {
      r.SetElem(j, k, Correlation(fPairS.GetElem(j, k), adjusted.GetElem(j, k), phi));
      // Marks by the raw pair count, while the correlation above uses the adjusted count.
      if (fPairK.GetElem(j, k) == 0.0) MarkUnestimated(j, k);
    }
  }
  return status;
}

QVRStatus& GEEWorkCorrelation::Fixed(QVRStatus& status, const std::vector<double>& values, MCSymMatrix& r) {
  status = QVRStatus();
  const int64_t t = fNPositions;
  // Computed in 64 bits so t(t − 1)/2 cannot overflow; t = 4 needs 6 values.
  if (static_cast<int64_t>(values.size()) != t * (t - 1) / 2) {
    // The message says how many values the measurements call for.
    status = QVRStatus(ErrorCode::CorrFixedNumberMismatch, false);
    // Parameters 0, 1 and 2 carry the expected number, the given number and t, each capped at
    // INT32_MAX.
    status.SetIntParam(0, static_cast<int32_t>(std::min<int64_t>(t * (t - 1) / 2, INT32_MAX)));
    status.SetIntParam(1, static_cast<int32_t>(std::min<std::size_t>(values.size(), INT32_MAX)));
    status.SetIntParam(2, fNPositions);
    return status;
  }
  for (const double v : values) {
    // The negated test also rejects NaN.
    if (!(v >= 0.0 && v <= 1.0)) return status = QVRStatus(ErrorCode::CorrFixedNumberOutRange, false);
  }
  // The identity of order t, whatever the structure's own order.
  r.SetNRows(fNPositions);
  for (int32_t j = 0; j < fNPositions; ++j) r.SetElem(j, j, 1.0);
  size_t next = 0;
  for (int32_t j = 1; j < fNPositions; ++j) {
    // Values fill the lower triangle row by row: for t = 3, values a, b, c go to (1, 0), (2, 0)
    // and (2, 1).
    for (int32_t k = 0; k < j; ++k) r.SetElem(j, k, values[next++]);
  }
  return status;
}

void GEEWorkCorrelation::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("GEEWorkCorrelation");
  display.DisplayI("Correlation type", static_cast<int64_t>(fType));
  display.DisplayD("Number of non-redundant columns in the design matrix.", fP);
  // The design entry shows its record count.
  display.DisplayI("Design matrix instance", fDesign.GetNRecords());
  display.DisplayB("Indicator of whether adjust correlation or not.", fbAdjust);
  display.DisplayDV("Parameter value for fixed structure.", fvFixedValues);
  display.DisplayEnd("GEEWorkCorrelation");
}

std::unique_ptr<GEEWorkCorrelation> CreateWorkCorrelation(const QVR::QVRSettings& settings, GEEDesignMatrix& design) {
  // A multinomial design gets the block variant; every other design gets the base structures.
  if (design.IsMultinomial()) return std::make_unique<GEEWorkCorrForMultinomial>(settings, design);
  return std::make_unique<GEEWorkCorrelation>(settings, design);
}
