// "Covariances of Parameter Estimates" (identifier
// "CovariancesOfParameterEstimates", PRINT COVB) and "Correlations of
// Parameter Estimates" (identifier "CorrelationsOfParameterEstimates",
// PRINT CORB): square tables over the non-redundant regression parameters,
// rows along "Parameter" and columns along "Parameter2", both grouped into
// "Threshold" and "Parameter". The matrices are the component's (model-based
// or robust, as CRITERIA COVB chose). When redundant parameters were left
// out the title says "Parameter estimates was redundant".
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableCovariances {

// Null without the PRINT keyword or when the matrix does not cover the
// parameters.
BpPivotTable* MakeCovariances(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);
BpPivotTable* MakeCorrelations(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableCovariances
