// "Tests of Model Effects" (identifier "TestsOfModelEffects"), with PRINT
// SUMMARY. Rows along "Source": one per tested term, "(Intercept)" (or
// "(Threshold)") when the results hold a test for it, then every effect as
// written. Columns along "Analysis": a group "Type I" and/or "Type III" as
// ANALYSISTYPE asks, each with ("Statistics") the statistic, "df" and
// "Sig."; the statistic is "Wald Chi-Square" for Wald tests and
// "Generalized Score Chi-Square" for the score tests of a GEE model (whose
// title adds "Compared against the null model."). A test that has no
// degrees of freedom is footnoted "Zero degrees of freedom ...", one whose
// statistic could not be computed "Unable to compute ...".
//
// A requested analysis type without results issues the warning "Tests ^1
// failed ..." ("Tests ^1 failed for split [%1 = %2:,^1 = ^2:]1 ..." under
// split files), and its columns are left out.
//
// Likelihood-ratio tests of an ordinary model are reported from their own
// results (with the F version under a deviance or Pearson scale) by
// KVLTableModelEffectsLR; this builder makes no table for them.
#pragma once

class BpPivotTable;
class BpProcedure;
class QVRModelTestStats;
struct KVLTableContext;

namespace KVLTableModelEffects {

// `typeI` and `typeIII` are the component's test results (null when not
// computed).
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVRModelTestStats* typeI,
                   const QVRModelTestStats* typeIII);

// The warning "Tests ^1 failed ..." ("Tests ^1 failed for split [%1 = %2:,^1
// = ^2:]1 ..." under split files) for `analysis` ("Type I", "Type III").
void WarnTestsFailed(const BpProcedure& procedure, const char* analysis);

} // namespace KVLTableModelEffects
