// One design-matrix row: the effect values of one record at their parameter
// positions together with its response, weights and offset.
//
// Effect values: one element per parameter position (the ordinal multinomial
// row has one element for the threshold slot, holding 0, followed by the
// effect positions). Dependent: the response value; for events/trials models
// the proportion events/trials. Events and trials: the events and trials of
// the record (the response and 1 for a single dependent). Frequency and omega
// weights: 1 when the model has none; for an events/trials binomial the omega
// weight of the row is the record's omega weight × trials, which is how the
// number of trials enters every per-record formula. Offset: 0 when the model
// has none. Category: for the ordinal multinomial the index of the response
// category among the categories observed in the first pass (−1 otherwise).
//
// The response part (QVRRowResponse) is shared with the sparse row of the
// data passes (engine/design/QVRSparseRow.h), which carries the same record's
// effect values as a list of non-zero positions.
//
// The row is reused from record to record: its vector is sized once and never
// reallocated on the per-record path.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <vector>

struct QVRRowResponse {
  double fDependent = 0.0;             // "Dependent"
  double fEvents = 0.0;                // "Events"
  double fTrials = 1.0;                // "Trials"
  double fFreqWeight = 1.0;            // "Frequency weight"
  double fOmegaWeight = 1.0;           // "Omega weight"
  double fOffset = 0.0;                // "Offset"
  int32_t fCategory = -1;
  bool fbInvalid = false;              // some effect value could not be formed
};

struct QVRDesignMatrixRow : QVRRowResponse {
  std::vector<double> fvEffectValues;  // "Effect values"
  void Display(const MCComponentDisplay::DisplayContext& display) const;
};
