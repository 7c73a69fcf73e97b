// Settings of a model nested in the fitted one: the same data roles
// (response, weights, offset, and every factor and covariate, so that
// exactly the same records are valid), the same distribution, link and
// estimation options, but only the first nEffects model effects (0: the
// intercept-only or thresholds-only null model). The nested model has no
// progress listeners, no tests, no estimable functions and no marginal
// means; the cancel object is shared.
#pragma once

#include <cstdint>

#include "engine/settings/QVRSettings.h"

QVR::QVRSettings MakeNestedModelSettings(const QVR::QVRSettings& settings, int32_t nEffects);
