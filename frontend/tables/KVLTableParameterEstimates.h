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
// else, with "Parameter is redundant"; parameters named by a singular
// Hessian status carry "Parameter caused Hessian singularity ..." (the scale
// or k: "Scale or K caused Hessian singularity ..."); a profile bound that
// was not found carries "Unable to compute PLCI estimate ..." or "Maximum
// iterations for PLCI estimate ..."; an exponentiated value beyond the
// largest double is system-missing with "Set to system missing due to
// overflow". The "(Scale)" B carries how the scale was obtained: "Scale
// based on MLE", "Scale based on Deviance", "Scale based on Pearson" or
// "Scale fixed at the given value". A scale or k that is not estimated by
// maximum likelihood shows its value only.
#pragma once

#include <vector>

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

// How the profile-likelihood search for one bound ended.
enum class KVLBoundState { Found, Failed, MaxIterations };

// What the driver knows about the estimates beyond their statistics.
struct KVLParameterNotes {
  // Parameters (positions) named by a singular-Hessian status (130069, 130070).
  std::vector<int> fvSingularParameters;
  // The scale or k was involved in the singularity.
  bool fbScaleOrKSingular = false;
  // Profile-likelihood bounds per parameter position (empty: every bound found).
  std::vector<KVLBoundState> fvLowerBounds;
  std::vector<KVLBoundState> fvUpperBounds;
};

namespace KVLTableParameterEstimates {

// Null without PRINT SOLUTION or without parameter statistics.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats,
                   const KVLParameterNotes& notes = {});

} // namespace KVLTableParameterEstimates
