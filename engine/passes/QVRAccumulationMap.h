// The linear map between the coefficients of the transformed design and the
// accumulation coordinates in which the data passes sum their sparse rows.
//
// With the data transformation on, the transformed design row is
// x̃ = Aᵀu, u being the sparse row (QVRSparseRow: raw factor columns,
// covariate-only columns already transformed, 1 in the intercept). A is the
// identity except in the column of every factor parameter j (the set S):
//   A[j][j] = 1/s_j,   A[b][j] = σ c_j/s_j for every base position b,
// the base positions B being the intercept (σ = −1: x̃_j = (u_j − c_j)/s_j)
// or the thresholds of the ordinal multinomial (σ = +1: they enter η with the
// opposite sign of the effects). Without an intercept or thresholds the
// centres are 0 and A is diagonal; without the transformation A = I.
//
// Then x̃′β̃ = u′(Aβ̃), so a pass evaluates every linear predictor from the
// sparse row with ψ = Aβ̃, and since the log-likelihood depends on β̃ only
// through ψ, its derivatives carry back exactly:
//   g̃ = Aᵀg,   H̃ = AᵀHA,   the φ/k row h̃ = Aᵀh (its corner unchanged),
// and the least-squares cross products [x̃ z] likewise (z untouched). A
// factor column has values in a bounded range, so moving its centring from
// the records to the sums loses no more than the transformed column's own
// rounding; a covariate, whose mean may dwarf its spread, is centred record
// by record as before.
//
// The compact operations work on a subset of positions (the accumulated,
// non-redundant ones) given in increasing order that holds every base
// position (ExtendWithBase ensures it). The base positions are the smallest
// parameter positions, so they lead the subset.
#pragma once

#include <cstdint>
#include <vector>

class QVRDesignMatrix;

class QVRAccumulationMap {
 public:
  // From the design matrix's centres and scales after its first pass.
  void Build(const QVRDesignMatrix& designMatrix);

  bool IsIdentity() const { return fvScaled.empty(); }
  int32_t GetParamSize() const { return fParamSize; }

  // ψ = Aβ̃ (p values each).
  void ToAccumulation(const double* transformed, double* accumulation) const;
  // Adds the base positions to a sorted list of positions (kept sorted).
  void ExtendWithBase(std::vector<int32_t>& positions) const;
  // The positions a pass accumulates: the sorted `kept` with the base
  // positions added, and for each of them whether it is one of `kept` (a base
  // position that is not stays out of the pass's result).
  std::vector<int32_t> WithBase(const std::vector<int32_t>& kept, std::vector<char>& isKept) const;
  // v ← Aᵀv, v indexed by the compact list `positions` (m entries).
  void ApplyTransposed(const std::vector<int32_t>& positions, double* v) const;
  // H ← AᵀHA for the full symmetric m × m matrix h (column-major, both
  // triangles), indexed by the compact list `positions`.
  void ApplyCongruence(const std::vector<int32_t>& positions, double* h) const;

 private:
  struct Scaled {
    int32_t fParam;
    double fA;  // 1/s_j
    double fB;  // σ c_j/s_j
  };
  int32_t fParamSize = 0;
  std::vector<int32_t> fvBase;
  std::vector<Scaled> fvScaled;  // the parameters of S, increasing
};
