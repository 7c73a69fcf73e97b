// Type III effect tests: each term adjusted for every effect that does not
// contain it, the hypothesis orthogonal to the effects that contain it.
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
// hypothesis that the effect's sum-to-zero coded parameters are 0. The
// coordinates of an effect the fit found wholly aliased (a covariate that is
// a combination of earlier columns) are left out of the projection: the
// hypotheses are those of the model without it.
//
// The constant term is contained in every effect: its column is swept
// first, then all the others, and its row is made orthogonal to the rows of
// every effect. With every cell observed that is the linear predictor
// averaged over the cells of the factors, covariates at 0: the intercept of
// the sum-to-zero coded model.
#pragma once

#include <vector>

#include "inference/QVRDefaultModelEffectTest.h"

class QVRModelEffectTestTypeIII final : public QVRDefaultModelEffectTest {
 public:
  bool BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) override;
  bool BuildConstantL(std::vector<int32_t>& rowIndices) override;

 private:
  // The hypothesis of the term with columns first … first+count−1 (the
  // constant's column when `constant`), given the effects that contain it
  // and those that do not.
  bool BuildTermL(int32_t first, int32_t count, bool constant, const std::vector<int32_t>& containing,
                  const std::vector<int32_t>& others, std::vector<int32_t>& rowIndices);
};
