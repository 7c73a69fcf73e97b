// The marginal means of a fitted component (ordinary or GEE): every request
// of the settings from the reported estimates and covariance of its output
// statistics (the GEE covariance is the robust or model-based one the fit
// reports), the covariates' means, and for the negative binomial link the
// fitted k. An incomplete design first passes over the records for the
// factor combinations they hold.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCRecordIterator.h"
#include "inference/emmeans/QVREmmeansResult.h"

class QVRDesignMatrix;
class QVROutputStats;
struct QVRRegrParameter;
namespace QVR {
class QVRCancelChecker;
class QVRSettings;
}

QVR::QVRStatus& ComputeComponentEmmeans(QVR::QVRStatus& status, const QVR::QVRSettings& settings,
                                        const std::vector<QVRRegrParameter>& parameters,
                                        const QVROutputStats& stats, double k, const QVRDesignMatrix& design,
                                        MCCommon::MultiPassRecordIter& records, QVR::QVRCancelChecker* cancel,
                                        QVR::QVRWarningList& warnings, std::vector<QVREmmeansResult>& results);

// The result of request `index`, or null with the warning InvalidEmmeansIndex
// (detail 0: the index) in `warnings`.
const QVREmmeansResult* EmmeansResultAt(int32_t index, const std::vector<QVREmmeansResult>& results,
                                        QVR::QVRWarningList& warnings);
