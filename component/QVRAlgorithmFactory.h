// The component factory: the component the settings ask for, or null when
// the settings are not valid (the front end then reports InvalidSettings).
// It lives with the repeated-measures component, the one layer that knows
// both kinds of component.
#pragma once

#include <memory>

#include "engine/IQVRAlgorithm.h"

namespace QVR {
class QVRSettings;
}

// The settings must outlive the component. An ordinary model gets a
// QVRAlgorithm; a GEE model a GEEAlgorithm, with an inner QVRAlgorithm on the
// same settings when NeedsInnerModel says so. initialValuesSupplied tells
// whether the user gave initial values.
std::unique_ptr<IQVRAlgorithm> CreateAlgorithm(const QVR::QVRSettings& settings, bool initialValuesSupplied);

// Whether a repeated-measures model needs an inner ordinary model on the same
// settings: always when it iterates (fMaxIter ≠ 0); with fMaxIter = 0 only
// when initial values exist (supplied or in fvInitParams), the chi-square
// type is likelihood ratio and an analysis type is asked for.
bool NeedsInnerModel(const QVR::QVRSettings& settings, bool initialValuesSupplied);
