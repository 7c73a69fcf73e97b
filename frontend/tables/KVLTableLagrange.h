// "Lagrange Multiplier Test" (identifier "LagrangeMultiplierTest"), with
// PRINT LAGRANGE, for models that are not GEE and only when the component
// computed the test statistic. One row along "Test":
//
//  - "Scale Parameter", footnoted "Tests the null hypothesis that the scale
//    parameter equals ^1" (the fixed scale), for a family with a free scale
//    held fixed: columns "Chi-Square", "df", "Sig.";
//  - "Ancillary Parameter", footnoted "Tests the null hypothesis that the
//    negative binomial distribution ancillary parameter equals ^1" (the
//    fixed k, or 0 for a Poisson model tested for overdispersion): columns
//    "Chi-Square", "df" and the group "Significance by ..." with the
//    p-values against "Parameter < 0", "Parameter > 0" and
//    "Non-directional".
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableLagrange {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableLagrange
