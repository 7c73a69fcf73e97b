/*
 * Evaluates the Tweedie log-likelihood for 1 < p < 2; for y > 0 the density has no closed form and
 * is summed as a series of terms W_j over the index window fLowerIndex..fUpperIndex. The window is
 * fixed once per pass: StartIndexBounds, GatherIndexBounds over the records (chunk copies joined
 * by MergeIndexBounds), then ComputeIndexBounds, which uses Stirling's approximation to find where
 * terms become negligible. AddKernel evaluates the series per record and caches the values that
 * ParamDerivative and ParamSecondDerivative read, so a record's derivatives must be taken after
 * its AddKernel and before the next one.
 */
#include "engine/families/QVRLogLikeTweedie.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/families/QVRFamilyGuards.h"

using namespace QVRFamilyGuards;

namespace {

// The window must fit the 32-bit indices, whose all-ones value means "not set".
constexpr double kMaxIndex = 4294967294.0;
// e^-37 (about 8.5e-17): terms this far below the largest do not change a sum
// of doubles.
constexpr double kNegligible = 37.0;

// A running log-sum-exp: sum_j exp(v_j) = exp(fMax) * fScaled, kept without
// storing the terms or overflowing.
struct LogSum {
  // Starting at minus infinity, the first Add takes the first branch: fScaled = 0 * 0 + 1 = 1.
  double fMax = -std::numeric_limits<double>::infinity();
  double fScaled = 0.0;

  void Add(double v) {
    if (v > fMax) {
      // A new maximum rescales the old sum before counting the new term as 1. Adding 0 then 2
      // gives fMax = 2, fScaled = e^-2 + 1, about 1.135, and e^2 * 1.135 = 1 + e^2.
      fScaled = fScaled * std::exp(fMax - v) + 1.0;
      fMax = v;
    } else {
      // The exponent is never positive here, so this step cannot overflow.
      fScaled += std::exp(v - fMax);
    }
  }
};

} // namespace

// alpha is negative for 1 < p < 2 (p = 1.5 gives -1); any other p stores missing, and AddKernel
// and GatherIndexBounds then refuse every record.
QVRLogLikeTweedie::QVRLogLikeTweedie(double p)
    : IQVRLogLikeFunc(0.0),
      fPower(p),
      fAlpha(p > 1.0 && p < 2.0 ? (2.0 - p) / (1.0 - p) : kMissing) {
  // A missing cache makes derivatives asked before any AddKernel return missing.
  ClearRecordCache();
}

// Called first by each AddKernel, so a refused record never leaves the previous record's values
// for the derivatives.
void QVRLogLikeTweedie::ClearRecordCache() {
  fLogSumW = kMissing;
  fZeroTerm = kMissing;
  fD1 = kMissing;
  fD2 = kMissing;
  fA = kMissing;
  fB = kMissing;
}

// A non-positive y, w or phi gives NaN or an infinity here, which callers test with Usable.
double QVRLogLikeTweedie::LogZ(double y, double w) const {
  const double a = fAlpha;
  return a * std::log(fPower - 1.0) - a * std::log(y) - std::log(2.0 - fPower) -
         (1.0 - a) * std::log(fPhi) + (1.0 - a) * std::log(w);
}

// Index bounds ----------------------------------------------------------------

void QVRLogLikeTweedie::StartIndexBounds() {
  // Must precede the pass's first GatherIndexBounds; the min and max fields are left alone and
  // overwritten by the first gathered record.
  fNGathered = 0;
  fNUnusable = 0;
}

void QVRLogLikeTweedie::GatherIndexBounds(double y, double w) {
  // Zero responses use the closed form, so they neither widen the window nor count as unusable.
  if (y == 0.0) return;
  double y2p = 0.0;
  if (MCMV::IsMissing(fAlpha) || !(y > 0.0 && w > 0.0 && fPhi > 0.0) ||
      !Pow(y, 2.0 - fPower, y2p)) {
    ++fNUnusable;
    return;
  }
  const double logZ = LogZ(y, w);
  // The starting index around which ComputeIndexBounds grows the window; y = 1, w = phi = 1, p =
  // 1.5 gives 2.
  const double jMax = y2p * w / ((2.0 - fPower) * fPhi);
  if (!Usable(logZ) || !Usable(jMax)) {
    ++fNUnusable;
    return;
  }
  // The first usable record seeds all four bounds, so no sentinel values are needed.
  if (fNGathered == 0) {
    fMinLogZ = fMaxLogZ = logZ;
    fMinJMax = fMaxJMax = jMax;
  } else {
    fMinLogZ = std::fmin(fMinLogZ, logZ);
    fMaxLogZ = std::fmax(fMaxLogZ, logZ);
    fMinJMax = std::fmin(fMinJMax, jMax);
    fMaxJMax = std::fmax(fMaxJMax, jMax);
  }
  ++fNGathered;
}

void QVRLogLikeTweedie::MergeIndexBounds(const QVRLogLikeTweedie& other) {
  // Bounds merge only from a copy that gathered a record; the counts always add.
  if (other.fNGathered > 0) {
    if (fNGathered == 0) {
      fMinLogZ = other.fMinLogZ;
      fMaxLogZ = other.fMaxLogZ;
      fMinJMax = other.fMinJMax;
      fMaxJMax = other.fMaxJMax;
    } else {
      fMinLogZ = std::fmin(fMinLogZ, other.fMinLogZ);
      fMaxLogZ = std::fmax(fMaxLogZ, other.fMaxLogZ);
      fMinJMax = std::fmin(fMinJMax, other.fMinJMax);
      fMaxJMax = std::fmax(fMaxJMax, other.fMaxJMax);
    }
  }
  fNGathered += other.fNGathered;
  fNUnusable += other.fNUnusable;
}

QVRTweedieBounds QVRLogLikeTweedie::ComputeIndexBounds() {
  // Clearing first leaves both indices at kIndexNotSet on every return but kSet.
  ClearIndexBounds();
  if (fNGathered == 0) {
    // kAllResponsesZero when every response was zero, kNoValidRecord when each non-zero one was
    // unusable.
    return fNUnusable == 0 ? QVRTweedieBounds::kAllResponsesZero : QVRTweedieBounds::kNoValidRecord;
  }
  const double a = fAlpha;
  // With a < 0, log(-a) is defined; p = 1.5 gives c = 1 + 1 - log 1 = 2.
  const double c = 1.0 - a + a * std::log(-a);
  // Stirling's approximation of log W_J for a record with log z = L.
  const auto T = [&](double J, double L) { return J * (c + L - (1.0 - a) * std::log(J)); };

  // Climbs from the largest jMax with the largest log z until a term drops kNegligible below the
  // estimated peak; passing kMaxIndex gives up with kNoValidRecord.
  double upper = std::floor(std::fmax(fMaxJMax, 1.0));
  const double upperFloor = (1.0 - a) * fMaxJMax - kNegligible;
  do {
    upper += 1.0;
    if (upper > kMaxIndex) return QVRTweedieBounds::kNoValidRecord;
  } while (T(upper, fMaxLogZ) > upperFloor);

  // Descends from the smallest jMax with the smallest log z, stopping at 1 at the latest; the
  // break keeps the first negligible index inside the window.
  double lower = std::floor(std::fmax(fMinJMax, 1.0));
  const double lowerFloor = (1.0 - a) * fMinJMax - kNegligible;
  while (lower > 1.0) {
    lower -= 1.0;
    if (T(lower, fMinLogZ) <= lowerFloor) break;
  }

  // Both fit: lower is at most floor(max(fMinJMax, 1)), below upper, which is at most kMaxIndex.
  fLowerIndex = static_cast<uint32_t>(lower);
  fUpperIndex = static_cast<uint32_t>(upper);
  return QVRTweedieBounds::kSet;
}

QVRTweedieBounds QVRLogLikeTweedie::ComputeIndexBounds(std::span<const double> y,
                                                       std::span<const double> w) {
  StartIndexBounds();
  // Entries beyond the shorter span are ignored.
  const size_t n = std::min(y.size(), w.size());
  for (size_t i = 0; i < n; ++i) GatherIndexBounds(y[i], w[i]);
  return ComputeIndexBounds();
}

void QVRLogLikeTweedie::ClearIndexBounds() {
  fLowerIndex = kIndexNotSet;
  fUpperIndex = kIndexNotSet;
}

// Series --------------------------------------------------------------------

bool QVRLogLikeTweedie::EvaluateSeries(double y, double w, double mu1p, double mu2p) {
  if (!HasIndexBounds()) return false;
  const double logZ = LogZ(y, w);
  if (!Usable(logZ)) return false;
  LogSum s0;
  LogSum s1;
  LogSum s2;
  // fUpperIndex stays below the largest uint32, so ++index cannot wrap and the loop ends.
  for (uint32_t index = fLowerIndex; index <= fUpperIndex; ++index) {
    const double j = index;
    const double lnFactorial = LnGamma(j + 1.0);
    const double lnGammaJA = LnGamma(-j * fAlpha);
    if (MCMV::IsMissing(lnFactorial) || MCMV::IsMissing(lnGammaJA)) return false;
    const double logW = j * logZ - lnFactorial - lnGammaJA;
    const double logJ = std::log(j);
    // Weighting by j and j^2 gives, after division by s0, the first two moments of j under the
    // weights W_j.
    s0.Add(logW);
    s1.Add(logW + logJ);
    s2.Add(logW + 2.0 * logJ);
  }
  // A NaN term makes fScaled NaN, which fails this test.
  if (!(s0.fScaled > 0.0)) return false;
  double e1 = 0.0;
  double e2 = 0.0;
  // Each sum has its own maximum; exp(s1.fMax - s0.fMax) puts s1 on s0's scale.
  MCPower::Exponent(s1.fMax - s0.fMax, e1);
  MCPower::Exponent(s2.fMax - s0.fMax, e2);
  if (MCMV::IsMissing(e1) || MCMV::IsMissing(e2)) return false;

  const double p = fPower;
  const double logSumW = std::log(s0.fScaled) + s0.fMax;
  // d1 = (alpha - 1) E[j] and d2 = (alpha - 1)^2 E[j^2]; the second derivative uses d2 - d1^2,
  // (alpha - 1)^2 times the variance of j.
  const double d1 = (fAlpha - 1.0) * e1 * s1.fScaled / s0.fScaled;
  const double d2 = (fAlpha - 1.0) * (fAlpha - 1.0) * e2 * s2.fScaled / s0.fScaled;
  const double A = y * w * mu1p / ((1.0 - p) * fPhi);
  const double B = w * mu2p / ((2.0 - p) * fPhi);
  if (!Usable(logSumW) || !Usable(d1) || !Usable(d2) || !Usable(A) || !Usable(B)) return false;
  // Written only after all five pass, so a failed record leaves the missing values set by
  // ClearRecordCache.
  fLogSumW = logSumW;
  fD1 = d1;
  fD2 = d2;
  fA = A;
  fB = B;
  return true;
}

// Log-likelihood ------------------------------------------------------------

double QVRLogLikeTweedie::AddKernel(double y, double mu, double f, double w) {
  ClearRecordCache();
  const double p = fPower;
  double mu2p = 0.0;
  if (MCMV::IsMissing(fAlpha) || !Pow(mu, 2.0 - p, mu2p)) return kMissing;
  // For mu = 1, p = 1.5, w = f = phi = 1 the amount is -2 and fZeroTerm 2, which the derivatives
  // return as 2 and -2.
  if (y == 0.0) {
    const double amount = -(w / fPhi) * f * mu2p / (2.0 - p);
    if (!Usable(amount)) return kMissing;
    fZeroTerm = std::fabs(amount);
    return AddToKernel(amount);
  }
  if (!(y > 0.0 && w > 0.0) || mu == 0.0) return kMissing;
  double mu1p = 0.0;
  if (!Pow(mu, 1.0 - p, mu1p) || !EvaluateSeries(y, w, mu1p, mu2p)) return kMissing;
  // Closed part plus log sum W; the -f log y of the density is added by AddNonKernel.
  return AddToKernel(
      f * ((w / fPhi) * (y * mu1p / (1.0 - p) - mu2p / (2.0 - p)) + fLogSumW));
}

double QVRLogLikeTweedie::AddNonKernel(double y, double f, double, double, double) {
  if (y == 0.0) return MCMV::IsMissing(fNonKernel) ? kMissing : fNonKernel;
  if (!(y > 0.0)) return kMissing;
  return AddToNonKernel(-f * std::log(y));
}

// Reads only the cache of the last AddKernel and ignores mu and w; fZeroTerm already includes f.
double QVRLogLikeTweedie::ParamDerivative(double, double y, double f, double) const {
  if (y == 0.0) return fZeroTerm;
  if (!(y > 0.0) || MCMV::IsMissing(fD1) || MCMV::IsMissing(fA) || MCMV::IsMissing(fB)) {
    return kMissing;
  }
  return Checked((fD1 - fA + fB) * f);
}

// Yields (d2 - d1^2 + A - B) f; a missing cached value gives missing.
double QVRLogLikeTweedie::ParamSecondDerivative(double, double y, double f, double) const {
  if (y == 0.0) return MCMV::IsMissing(fZeroTerm) ? kMissing : -fZeroTerm;
  if (!(y > 0.0) || MCMV::IsMissing(fD1) || MCMV::IsMissing(fD2) || MCMV::IsMissing(fA) ||
      MCMV::IsMissing(fB)) {
    return kMissing;
  }
  return Checked((fD2 - fD1 * fD1 + fA - fB) * f);
}

void QVRLogLikeTweedie::Display(std::ostream& out) const {
  out << "Loglikelihood function display start\n";
  DisplayMembers(out);
  DisplayLine(out, "Tweedie power parameter", fPower);
  DisplayLine(out, "Alpha", fAlpha);
  // Prints kIndexNotSet until ComputeIndexBounds succeeds.
  out << "The lower index boundary: " << fLowerIndex << '\n';
  out << "The upper index boundary: " << fUpperIndex << '\n';
  out << "Loglikelihood function display end\n";
}
