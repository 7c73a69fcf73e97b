// Step-down (sequential) adjustment of a family of m comparisons: the
// sequential Bonferroni (Holm) and sequential Sidak (Holm–Sidak) methods,
// with intervals that exclude 0 exactly when the adjusted p-value is at most
// α (for the Bonferroni form; the Sidak form approximately).
//
// The members with an unadjusted p are ordered by p (ties keep their order)
// and taken in steps s = 0, 1, … with m_s = m − s:
//   Bonferroni  q_s = m_s p_s,                 u = 1 − α/(2 m_s)
//   Sidak       q_s = 1 − (1 − p_s)^(m_s),     u = (1 − α)^(1/m_s)/2 + 1/2
// q_s clamped to [0, 1]. From s = 1 on a q_s not above q_(s−1) takes its
// value, and u follows from it:
//   Bonferroni (p_s > 0)                  u = 1 − α p_s/(2 q_(s−1))
//   Sidak (0 < p_s < 1, q_(s−1) < 1)      u = 1 − α/2 · ln(1 − p_s)/ln(1 − q_(s−1))
// The adjusted p is q_s and the interval e ∓ SE · Φ⁻¹(u) when e and SE are
// known. m may exceed the number of members with a p (comparisons that could
// not be tested still count).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/settings/QVREmmeansEnums.h"
#include "inference/QVRTestStats.h"

// Adjusts the records `members` of `tests` (each with its estimate, standard
// error and unadjusted p) in place: their adjusted p-values and limits.
// `method` must be sequential Bonferroni or sequential Sidak; confidence is
// the level 1 − α.
void SequentialAdjust(QVR::PAdjustType method, double confidence, int32_t nComparisons,
                      const std::vector<int32_t>& members, std::vector<QVRTestStats>& tests);
