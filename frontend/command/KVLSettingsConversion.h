// The conversion of an accepted command into the component settings. The
// specification record speaks of data-source variables; the settings speak of
// record columns, which the host's variable validity record assigns when the
// variables are registered with it.
//
// Factors, covariates, effects, subjects and marginal-means requests are not
// part of this conversion: they need the category counts of each split group
// and are added to each split's copy of the settings after its first data pass.
#pragma once

#include <functional>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/command/KVLValidSpecs.h"

namespace KVLSettingsConversion {

// Maps a data-source index to its record column.
using ColumnMap = std::function<int(int)>;

// Copies every run-wide choice of `specs` into `settings` (which starts as a
// freshly constructed record): the column roles, the distribution and link
// with their completion and the negative binomial with k = 0 turned into the
// flagged Poisson model, the scale, the criteria with their derived limits and
// tolerances, the GEE options and the cancel object. Returns false when the
// settings refuse a column role (a variable in two roles), which the parse
// rules out.
bool FillSettings(const KVLValidSpecs& specs, const ColumnMap& toColumn,
                  MCStopProcessor* stopProcessor, QVR::QVRSettings& settings);

// The data-source variables every record must hold, in the order they are
// registered with the host's variable validity record: the dependent (or the
// events and trials variables), the factors, the covariates, the offset and
// scale-weight variables, the WEIGHT variable, the subject and the
// within-subject variables.
std::vector<int> RecordVariables(const KVLValidSpecs& specs);

// Creates the settings and the cancel object, fills the settings through
// `toColumn` (the positions the host's validity record assigned to
// RecordVariables) and hands both to `specs`, which owns them from then on.
// False, with nothing handed over, when FillSettings refuses.
bool Convert(KVLValidSpecs& specs, const ColumnMap& toColumn);

} // namespace KVLSettingsConversion
