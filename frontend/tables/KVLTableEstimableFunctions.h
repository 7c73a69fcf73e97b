// The estimable functions of the effect tests, shown transposed: rows are
// the parameters (groups "Threshold" and "Parameter"), columns ("Contrast")
// the rows of the L matrix, each labelled "L" with the 1-based position of
// the parameter it came from; the title says "Display matrix is transpose
// of the ^1 matrix" (the "L" matrix).
//
//  - "General Estimable Function" (identifier "GeneralEstimableFunction"),
//    PRINT GEF: the general form, one column per non-redundant parameter.
//  - "Type I Estimable Functions" and "Type III Estimable Functions"
//    (identifier "TypeIOrIIIEstimableFunctions"), PRINT LMATRIX: the L
//    matrices the effect tests used, one group of columns per tested term.
//    A term whose function has no rows gets the warning "Type ^1 EF for ^2
//    has zero df" ("... in split [%1 = %2:,^1 = ^2:]3" under split files).
#pragma once

class BpPivotTable;
class BpProcedure;
class MCBitSet;
class MCRectMatrix;
class QVRModelTestStats;
struct KVLTableContext;

namespace KVLTableEstimableFunctions {

// `gef` has one row per non-redundant parameter (in `nonRedundant`, the
// fit's final set) and one column per parameter. Null without PRINT GEF or
// without rows.
BpPivotTable* MakeGeneral(BpProcedure& procedure, const KVLTableContext& context, const MCRectMatrix& gef,
                          const MCBitSet& nonRedundant);

// The Type I (typeIII false) or Type III functions of the effect tests'
// results. Null without PRINT LMATRIX, without results for a requested
// type, or when no term has a function.
BpPivotTable* MakeType(BpProcedure& procedure, const KVLTableContext& context, const QVRModelTestStats* stats,
                       bool typeIII);

} // namespace KVLTableEstimableFunctions
