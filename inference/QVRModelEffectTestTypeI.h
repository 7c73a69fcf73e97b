// Type I (sequential) effect tests: each effect adjusted for the intercept
// and the effects before it in model order. One copy of S is swept
// progressively: when effect e is reached the columns of the effects before
// it are swept, then e's own columns are swept (the number not aliased is
// e's degrees of freedom) and e's hypothesis rows are read off,
//   L_e = [0  I  S_EE·P⁻¹ S_ER·P]
// (P the earlier columns, E e's non-aliased columns, R the later ones).
// The sweep is consumed by the sequence, so the effects are built in model
// order only.
#pragma once

#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRDefaultModelEffectTest.h"

class QVRModelEffectTestTypeI final : public QVRDefaultModelEffectTest {
 public:
  void SetSharedData(QVREffectTestData data, const QVRModelTests* tester) override;
  // False when effect is not the next one of the sequence.
  bool BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) override;

 private:
  MCSymMatrix fSwept;      // S swept over the effects so far
  MCBitSet fSweptSet;      // its swept (non-aliased) columns
  int32_t fNextEffect = 0;
};
