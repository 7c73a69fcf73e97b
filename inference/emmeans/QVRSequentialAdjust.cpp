/*
 * Applies the step-down Bonferroni or Sidak adjustment in place. The tested members are ranked by
 * p, and each step scales its p by the comparisons still left. A running maximum keeps the
 * adjusted p-values monotone, and each interval is rebuilt from the quantile of the same step.
 */
#include "inference/emmeans/QVRSequentialAdjust.h"

#include <algorithm>
#include <cmath>

#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"

void SequentialAdjust(QVR::PAdjustType method, double confidence, int32_t nComparisons,
                      const std::vector<int32_t>& members, std::vector<QVRTestStats>& tests) {
  const bool bonferroni = method == QVR::PAdjustType::SequentialBonferroni;
  if (!bonferroni && method != QVR::PAdjustType::SequentialSidak) return;
  const double alpha = 1.0 - confidence;
  std::vector<int32_t> order;
  for (const int32_t i : members) {
    // Members without an unadjusted p take no step, yet they still count in nComparisons, so m_s
    // stays as large as the family.
    if (!MCMV::IsMissing(tests[static_cast<size_t>(i)].fSig)) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&tests](int32_t a, int32_t b) {
    return tests[static_cast<size_t>(a)].fSig < tests[static_cast<size_t>(b)].fSig;
  });

  double qPrevious = MCMV::gMissingValue;
  for (size_t s = 0; s < order.size(); ++s) {
    QVRTestStats& t = tests[static_cast<size_t>(order[s])];
    const double p = t.fSig;
    // For example, m = 3 gives the multipliers 3, 2 and 1 to the smallest, middle and largest p.
    const double ms = static_cast<double>(nComparisons) - static_cast<double>(s);
    double q = 0.0;
    double u = MCMV::gMissingValue;
    if (bonferroni) {
      q = ms * p;
      u = 1.0 - alpha / (2.0 * ms);
    } else {
      // 1 − (1 − p)^m_s through log1p and expm1: exact for small p.
      q = p >= 1.0 ? 1.0 : -std::expm1(ms * std::log1p(-p));
      u = std::pow(confidence, 1.0 / ms) / 2.0 + 0.5;
    }
    q = std::clamp(q, 0.0, 1.0);
    // A q not above the previous one inherits it. u is then solved from the inherited q, so the
    // interval still agrees with the adjusted p.
    if (s > 0 && q <= qPrevious) {
      q = qPrevious;
      if (bonferroni && p > 0.0) {
        u = 1.0 - alpha * p / (2.0 * qPrevious);
      } else if (!bonferroni && p > 0.0 && p < 1.0 && qPrevious < 1.0) {
        u = 1.0 - alpha / 2.0 * std::log1p(-p) / std::log1p(-qPrevious);
      }
    }
    t.fAdjustedSig = q;
    qPrevious = q;
    // A u outside (0, 1) gives no quantile, and the limits are then left as they were.
    const double z = MCMV::IsMissing(u) || !(u > 0.0 && u < 1.0) ? MCMV::gMissingValue : MCDistFun::IdfStdNorm(u);
    if (!MCMV::IsMissing(z) && !MCMV::IsMissing(t.fContrastEstimate) && !MCMV::IsMissing(t.fStdError)) {
      t.fLowerCI = t.fContrastEstimate - z * t.fStdError;
      t.fUpperCI = t.fContrastEstimate + z * t.fStdError;
    }
  }
}
