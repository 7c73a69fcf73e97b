// The parameters of a model as its PMML document lists them: one row per
// parameter of the component, in the component's order, with its PMML name,
// its label, the predictor cells that make up its design value, its
// estimate as the document writes it and whether it was estimated.
//
// Names: "P%07d" from a counter starting at 1. Every threshold of an ordinal
// multinomial model is P0000001 ("Intercept"); the thresholds differ only by
// their target category, and the counter goes on with P0000002.
//
// Labels: "Intercept"; otherwise the effect's pieces joined by " * ", a factor
// as "[name=value]" and a covariate by its name once per power (x*x gives
// "x * x"), a nested piece in parentheses: B(A) gives "[B=1]([A=2])".
//
// Signs: a standard consumer scores an ordinal multinomial model as
// P(Y <= c_j) = F(θ_j + Σ β·x + offset), while the model is fitted as
// F(θ_j − x′b − offset); the document therefore carries β = −b for every
// parameter that is not a threshold (fSign −1), and the covariance of those
// parameters is transformed alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "export/QVRPMMLMetadata.h"
#include "export/QVRPMMLModel.h"

// One PPCell: a factor with a category value, or a covariate with its power.
struct QVRPMMLCell {
  int32_t fVariable = -1;
  std::string fValue;
};

struct QVRPMMLParameterRow {
  std::string fName;
  std::string fLabel;
  std::vector<QVRPMMLCell> fvCells;
  int32_t fTargetCategory = -1;  // the response category of a threshold
  double fSign = 1.0;            // document estimate = fSign × fitted estimate
  double fBeta = 0.0;            // the document's estimate
  bool fbEstimated = true;       // false: redundant (df 0)
};

class QVRPMMLParameterTable {
 public:
  // The rows of the model's parameters. NoFactorCategs (detail 0: the
  // variable) when a factor category has no value in the metadata; every
  // variable must have a metadata record (checked by the caller).
  QVR::QVRStatus& Build(QVR::QVRStatus& status, const QVRPMMLModel& model, const QVRPMMLMetadata& metadata);

  const std::vector<QVRPMMLParameterRow>& GetRows() const { return fvRows; }
  int32_t GetSize() const { return static_cast<int32_t>(fvRows.size()); }

  // "P0000001" for 1.
  static std::string Name(int32_t number);

 private:
  std::vector<QVRPMMLParameterRow> fvRows;
};
