// "Gradient Vector and Hessian Matrix" (identifier
// "GradientVectorAndHessianMatrix"), with PRINT HISTORY: the last
// evaluation of the log-likelihood's gradient and Hessian at the estimates.
// Rows are the non-redundant parameters (groups "Threshold" and
// "Parameter"), then "ln(Scale)" when the scale and "ln(Negative binomial)"
// when k is estimated by maximum likelihood (derivatives with respect to the
// logarithm); columns ("Contents") are "Gradient Vector" and, under "Hessian
// Matrix", one column per row. Footnotes: "The last evaluation of the
// gradient vector and Hessian matrix are displayed." (or its generalized
// form for GEE) and, when some were left out, "Redundant parameters are not
// displayed.".
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableGradientHessian {

// Null without PRINT HISTORY or without a Hessian in the statistics.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableGradientHessian
