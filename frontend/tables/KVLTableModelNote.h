// The model description footnote that every table of a fitted model
// carries: the dependent (or the events and trials), the terms of the model
// and the offset. The key is chosen by the form of the response and by
// whether there are terms and an offset:
//
//   "Dependent ^1 Model"                      no terms
//   "Dependent ^1 Model [%1:, ^1:]2"          terms listed
//   "Dependent ^1 = ^2 Model [%1:, ^1:]3"     binomial dependent, ^2 the response category
//   "Events ^1 Trials ^2 Model"               events/trials, ^2 the trials variable or number
//   "Events ^1 Trials ^2 Model [%1:, ^1:]3"
//
// each followed by " Offset ^n" (the offset variable or fixed value) when the
// model has an offset. The terms are "(Intercept)" (or "(Threshold)") first
// when present, then the effects as written.
//
// Tables that leave the redundant parameters out (the iteration history)
// say so in the footnote itself: "Redundant parameters... Dependent ^1 Model
// [%1:, ^1:]2" and "Redundant parameters... Events ^1 Trials ^2 Model
// [%1:, ^1:]3", with the same offset forms.
#pragma once

#include "host/procedure/output/BpCellText.h"

namespace QVR {
class QVRSettings;
}
class KVLColumnLabels;

namespace KVLTableModelNote {

BpAnnotation Make(const QVR::QVRSettings& settings, const KVLColumnLabels& labels);
BpAnnotation MakeRedundant(const QVR::QVRSettings& settings, const KVLColumnLabels& labels);

} // namespace KVLTableModelNote
