// A sum of weighted cross products Σ w x x′ over sparse rows: the lower
// triangle of an m × m matrix in compact numbering, one per chunk of a pass,
// combined by adding.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/design/QVRSparseRow.h"
#include "engine/passes/QVRCompactSet.h"
#include "engine/passes/QVRLineVector.h"

class MCSymMatrix;

// A sparse row's values at compact indices (increasing).
struct QVRCompactRow {
  int32_t fN = 0;
  QVRLineVector<int32_t> fvIndex;
  QVRLineVector<double> fvValue;

  void Reserve(int32_t capacity) {
    fvIndex.resize(static_cast<size_t>(capacity));
    fvValue.resize(static_cast<size_t>(capacity));
  }
  // The row's values at the compact indices of the set, leaving out the
  // positions the set does not hold.
  void Gather(const QVRSparseRow& row, const QVRCompactSet& set) {
    if (set.IsIdentity()) {
      Copy(row);
    } else {
      GatherSubset(row, set);
    }
  }
  // The row's values at their own positions (every position accumulated).
  void Copy(const QVRSparseRow& row) {
    // The count is read once: the index stores could otherwise alias it and
    // force a reload per element.
    const int32_t n = row.fNNonZero;
    for (int32_t i = 0; i < n; ++i) {
      fvIndex[i] = row.fvPositions[i];
      fvValue[i] = row.fvValues[i];
    }
    fN = n;
  }
  // Gather for a set that leaves out positions.
  void GatherSubset(const QVRSparseRow& row, const QVRCompactSet& set);
  // Appends a value at an index above all others.
  void Append(int32_t index, double value) {
    fvIndex[fN] = index;
    fvValue[fN] = value;
    ++fN;
  }
};

class QVRCrossProducts {
 public:
  // m × m, zeroed.
  void Reset(int32_t m);
  void Clear();
  int32_t GetM() const { return fM; }

  // Lower triangle += w·x x′.
  void AddRankOne(const QVRCompactRow& x, double w) {
    double* h = fvValues.data();
    const size_t m = static_cast<size_t>(fM);
    for (int32_t a = 0; a < x.fN; ++a) {
      const double wa = w * x.fvValue[a];
      const size_t row = static_cast<size_t>(x.fvIndex[a]);
      for (int32_t b = 0; b <= a; ++b) h[static_cast<size_t>(x.fvIndex[b]) * m + row] += wa * x.fvValue[b];
    }
  }
  // Lower triangle += w·x x′ and g += s·x, in one sweep over the row (the
  // likelihood pass's gradient and information of a record).
  void AddRankOneAndVector(const QVRCompactRow& x, double w, double* g, double s) {
    double* h = fvValues.data();
    const size_t m = static_cast<size_t>(fM);
    for (int32_t a = 0; a < x.fN; ++a) {
      const double xa = x.fvValue[a];
      const size_t row = static_cast<size_t>(x.fvIndex[a]);
      g[row] += s * xa;
      const double wa = w * xa;
      for (int32_t b = 0; b <= a; ++b) h[static_cast<size_t>(x.fvIndex[b]) * m + row] += wa * x.fvValue[b];
    }
  }
  // Element (i, k), i ≥ k, += value.
  void AddAt(int32_t i, int32_t k, double value) {
    fvValues[static_cast<size_t>(k) * static_cast<size_t>(fM) + static_cast<size_t>(i)] += value;
  }
  void Combine(const QVRCrossProducts& other);
  // Copies the lower triangle to the upper one: the full symmetric matrix,
  // column-major, for QVRAccumulationMap::ApplyCongruence.
  double* Symmetrize();
  // The lower triangle as an m-order symmetric matrix.
  void ToSymMatrix(MCSymMatrix& result) const;

 private:
  int32_t fM = 0;
  QVRLineVector<double> fvValues;  // column-major m × m
};
