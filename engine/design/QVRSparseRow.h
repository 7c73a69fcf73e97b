// The design row of one record as the data passes read it: its non-zero
// design values, each with its parameter position, and its response part.
//
// A factor effect contributes one value (at the position of the record's
// category combination), a covariate-only effect one value, the intercept
// the value 1 at position 0; the ordinal multinomial row lists the effect
// values only (its thresholds enter every cumulative probability and have no
// column). Positions increase along the row.
//
// The values are in the accumulation coordinates of the design matrix
// (QVRAccumulationMap): with the data transformation on, a covariate-only
// effect holds (x − c)/s as the transformed design does, but a factor effect
// holds its raw value (1, or the product of its covariates), so that its
// centring and scaling, which would make every row dense, is applied to the
// sums of a pass instead. Without the transformation the values are the raw
// design values.
//
// The row also holds the scratch its builder (QVRDesignMatrix::GetSparseRow)
// needs, so that one row per thread makes row building safe to run on
// several threads; it is sized once (QVRDesignMatrix::PrepareSparseRow) and
// never reallocated on the per-record path. The row and its buffers each take
// whole cache lines (QVRLineVector.h), so that threads building rows side by
// side never write into one line.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRLineVector.h"

struct alignas(kQVRCacheLine) QVRSparseRow : QVRRowResponse {
  int32_t fNNonZero = 0;
  QVRLineVector<int32_t> fvPositions;  // parameter positions, increasing
  QVRLineVector<double> fvValues;

  // Builder scratch: the factor codes of the record and one packed key.
  QVRLineVector<int32_t> fvCodes;
  QVRLineVector<uint64_t> fvKey;

  // x′b over the row's non-zero values, in two interleaved partial sums (the
  // even and the odd terms), so that the additions form two chains of half
  // the length: η is the first result of a record that every other waits on.
  double Dot(const double* b) const {
    const int32_t n = fNNonZero;
    double even = 0.0;
    double odd = 0.0;
    int32_t i = 0;
    for (; i + 1 < n; i += 2) {
      even += fvValues[i] * b[fvPositions[i]];
      odd += fvValues[i + 1] * b[fvPositions[i + 1]];
    }
    if (i < n) even += fvValues[i] * b[fvPositions[i]];
    return even + odd;
  }
};
