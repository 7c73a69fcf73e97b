// Type III effect tests: each effect e adjusted for every effect that does
// not contain it, the hypothesis orthogonal to the effects that contain it.
//
// On one copy W of S: sweep the intercept and, in model order, every effect
// that neither is e nor contains e; then e (its non-aliased columns are its
// degrees of freedom; none: no hypothesis); then every effect containing e.
// e's hypothesis rows H_e are the candidates; the rows of the containing
// effects form C. The candidates are replaced by their residuals after
// orthogonal projection on the row space of C (those that vanish are
// dropped), then the columns of every other effect are eliminated from them
// by pivoting (a pivot row is dropped), and each remaining row is cleaned
// of entries below 1e-8. With every cell of the design observed this is the
// hypothesis that the effect's sum-to-zero coded parameters are 0.
#pragma once

#include "inference/QVRDefaultModelEffectTest.h"

class QVRModelEffectTestTypeIII final : public QVRDefaultModelEffectTest {
 public:
  bool BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) override;
};
