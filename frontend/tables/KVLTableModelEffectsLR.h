// "Tests of Model Effects" (identifier "TestsOfModelEffects") for the
// likelihood-ratio tests of an ordinary model (ANALYSISTYPE with LR), with
// PRINT SUMMARY. Rows along "Source": every effect as written (the tests
// restrict the effects, never the intercept or the thresholds). Columns
// along "Analysis": a group "Type I" and/or "Type III" as ANALYSISTYPE
// asks, each with ("Statistics") "Likelihood Ratio Chi-Square", "df" and
// "Sig."; with the scale estimated from the deviance or the Pearson
// chi-square also the F version: "F", "df1", "df2" and its "Sig." footnoted
// "SigF ...".
//
// Cell footnotes on the chi-square (and on F): "Zero degrees of freedom
// ..." for an effect that adds no parameter (its statistic left empty), "Unable to compute ..." for a
// statistic that could not be computed, "Invalid cases reduced model ..."
// (Type I) or "Invalid cases constrained model ..." (Type III) when the
// restricted model met cases invalid for the link, and "Validity of
// chi-square uncertain for ^1 model ..." ("reduced" or "constrained") when
// its fit did not converge cleanly.
//
// A requested analysis type whose tests all failed issues "Tests ^1 failed
// ..." (its split form under split files) and its columns are left out.
#pragma once

class BpPivotTable;
class BpProcedure;
class QVRTypeILRStats;
class QVRTypeIIILRStats;
struct KVLTableContext;

namespace KVLTableModelEffectsLR {

// Null unless the settings ask for likelihood-ratio tests of an ordinary
// model (and PRINT SUMMARY), or when no requested type has results.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVRTypeILRStats* typeI,
                   const QVRTypeIIILRStats* typeIII);

} // namespace KVLTableModelEffectsLR
