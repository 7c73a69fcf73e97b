// Type I (sequential) effect tests: the constant term adjusted for nothing,
// then each effect adjusted for the constant and the effects before it in
// model order. One copy of S is swept progressively: when effect e is
// reached the columns of the terms before it are swept, then e's own columns
// are swept (the number not aliased is e's degrees of freedom) and e's
// hypothesis rows are read off,
//   L_e = [0  I  S_EE·P⁻¹ S_ER·P]
// (P the earlier columns, E e's non-aliased columns, R the later ones). For
// the constant P is empty: L = [1  S_0R/S_00], the linear predictor at the
// weighted centroid of the design. The sweep is consumed by the sequence, so
// the constant comes first and the effects follow in model order only.
#pragma once

#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRDefaultModelEffectTest.h"

class QVRModelEffectTestTypeI final : public QVRDefaultModelEffectTest {
 public:
  void SetSharedData(QVREffectTestData data, const QVRModelTests* tester) override;
  // False when effect is not the next one of the sequence.
  bool BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) override;
  // False once an effect has been built, or without a constant term.
  bool BuildConstantL(std::vector<int32_t>& rowIndices) override;

 private:
  // Sweeps the constant's column once; the number swept.
  int32_t SweepConstant();
  // The rows of the just-swept columns first … first+count−1 (none when
  // count is 0) into L.
  bool BuildSweptL(int32_t first, int32_t count, std::vector<int32_t>& rowIndices);

  MCSymMatrix fSwept;      // S swept over the terms so far
  MCBitSet fSweptSet;      // its swept (non-aliased) columns
  int32_t fNextEffect = 0;
  bool fbConstantSwept = false;
};
