// The estimated marginal means of a fitted split group, one request after
// another in command order, each under its heading:
//
//   "Estimated Marginal Means [%1:* ^1:]1" (one request) or
//   "Estimated Marginal Means ^1 [%1:* ^1:]2" (several; ^1 the request's
//   number), the list naming the request's factors joined by "*", or
//   "Grand Mean";
//   "Estimation Coefficients" (PRINT LMATRIX): the L matrix of the cells,
//   parameters against the cells;
//   "Estimates": the cells with "Mean", "Std. Error" and the Wald interval,
//   with the covariates' values in the caption;
//   for a compared factor, either the pairwise comparisons ("Pairwise
//   Comparisons" and "Overall Test Results") or, under the contrast's title,
//   "Contrast Coefficients" (PRINT LMATRIX), "Individual Test Results" and
//   "Overall Test Results".
//
// A request that failed shows its heading and its warnings only; a compared
// factor with one level shows the estimates and, for pairwise comparisons,
// a table that says so.
#pragma once

class BpProcedure;
class IQVRAlgorithm;
struct KVLTableContext;

namespace KVLTableEmmeans {

void Make(BpProcedure& procedure, const KVLTableContext& context, const IQVRAlgorithm& component);

} // namespace KVLTableEmmeans
