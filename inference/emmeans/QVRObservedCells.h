// The category combinations of the model's factors that occur among the
// records a fit used. The marginal means of an incomplete design average only
// over these, so that no mean needs a cell without data.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/QVRCancelChecker.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCRecordIterator.h"

class QVRDesignMatrix;

// One pass over `iterator`: every record the design matrix accepts adds the
// category codes of the settings' factors (in settings order) to `cells`,
// each combination once, in ascending order. CantReadFile (error) when the
// pass cannot start or the data cannot be read; the cancelled status on a
// stop.
QVR::QVRStatus& CollectObservedCells(QVR::QVRStatus& status, const QVRDesignMatrix& design,
                                     MCCommon::MultiPassRecordIter& iterator, QVR::QVRCancelChecker* cancel,
                                     std::vector<std::vector<int32_t>>& cells);
