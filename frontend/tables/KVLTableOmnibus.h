// "Omnibus Test" (identifier "OmnibusTest"), with PRINT SUMMARY, for models
// that are not GEE: the likelihood-ratio test of the fitted model against
// its null model. One row; columns ("Statistics") "Likelihood Ratio
// Chi-Square", "df", "Sig.". The title names the null model: "Compares the
// fitted model against the thresholds-only model." (ordinal multinomial),
// "... the intercept-only model." (with intercept) or "... the null
// model."; when the null model's log-likelihood failed, the cells are
// missing and "Initial model log-likelihood failed" says why. Not made when
// the component did not compute the test.
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableOmnibus {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableOmnibus
