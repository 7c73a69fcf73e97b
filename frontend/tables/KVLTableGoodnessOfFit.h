// "Goodness of Fit" (identifier "GoodnessOfFit"), with PRINT FIT, for a
// generalized linear model (GEE models report quasi-likelihood criteria
// instead, from their own results). Rows along "Criterion", columns
// ("Statistics") "Value", "df", "Value/df":
//
//   "Deviance", "Scaled Deviance", "Pearson Chi-Square", "Scaled Pearson
//   Chi-Square" (with the residual degrees of freedom; Value/df for the
//   unscaled sums), "Log Likelihood" (footnoted full or kernel, and, when the
//   scale comes from the deviance or Pearson statistic, "Log likelihood
//   based on scale 1 ..."), then with such a scale "Adjusted Log Likelihood"
//   (at the estimated scale), and the information criteria AIC, AICC, BIC and
//   CAIC, which use the adjusted log-likelihood when there is one.
//
// A GEE model (MakeGEE) shows instead the rows "Quasi Likelihood under
// Independence Model Criterion (QIC)" and "Corrected Quasi Likelihood under
// Independence Model Criterion (QICC)", each footnoted full or kernel, with
// their values.
//
// The title carries the model description and "Information criteria are in
// small-is-better form.".
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;
struct GEEResults;

namespace KVLTableGoodnessOfFit {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);
BpPivotTable* MakeGEE(BpProcedure& procedure, const KVLTableContext& context, const GEEResults& results);

} // namespace KVLTableGoodnessOfFit
