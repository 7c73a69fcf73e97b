// The metadata of one split group's model for its PMML document, from the
// active data set's dictionary and the group's categories: one variable per
// record column the model uses, in the order dependent (or events, then
// trials), factors, covariates, offset, each under its record column.
//
// Variables the model uses as categories (a binomial or ordinal multinomial
// dependent, factors) carry the group's categories in code order with their
// value labels, and are nominal unless the dictionary calls them ordinal. The others are continuous
// whatever the dictionary says: the model reads them as numbers (a 0/1
// covariate marked nominal is still a covariate).
#pragma once

#include "engine/settings/QVRSettings.h"
#include "export/QVRPMMLMetadata.h"
#include "frontend/driver/KVLApplicationInfo.h"

class UAInputAdapter;
class UAVarValidSpecs;
class VEXA_DataSource;

QVRPMMLMetadata MakePMMLMetadata(const QVR::QVRSettings& settings, const UAVarValidSpecs& columns,
                                 const VEXA_DataSource& dictionary, const UAInputAdapter& categories,
                                 const KVLApplicationInfo& application);
