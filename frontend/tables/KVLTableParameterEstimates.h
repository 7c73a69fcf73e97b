// "Parameter Estimates" (identifier "ParameterEstimates"), with PRINT
// SOLUTION. Rows: the "Threshold" group (ordinal multinomial), the
// "Parameter" group with every regression parameter (redundant ones
// included), then "(Negative binomial)" when k is part of the model and
// "(Scale)". Columns ("Statistics"): "B", "Std. Error", the interval group
// "^1 Wald Confidence Interval" or "^1 Profile Likelihood Confidence
// Interval" (^1 the level, "95%") with "Lower" and "Upper", the group
// "Hypothesis Test" with "Wald Chi-Square", "df", "Sig."; with
// SOLUTION(EXPONENTIATED) also "Exp(B)" and the group "^1 Wald Confidence
// Interval for Exp(B)" (or the profile form) with "Lower" and "Upper".
//
// Footnotes: a redundant parameter shows B = 0, df 0, Exp(B) 1 and nothing
// else, with "Parameter is redundant"; a profile bound that was not found
// (by the statuses of the searches in the statistics) carries "Unable to
// compute PLCI estimate ..." or "Maximum iterations for PLCI estimate ...";
// an exponentiated value beyond the
// largest double is system-missing with "Set to system missing due to
// overflow". The "(Scale)" B carries how the scale was obtained: "Scale
// based on MLE", "Scale based on Deviance", "Scale based on Pearson" or
// "Scale fixed at the given value". A scale or k that is not estimated by
// maximum likelihood shows its value only.
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableParameterEstimates {

// Null without PRINT SOLUTION or without parameter statistics.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableParameterEstimates
