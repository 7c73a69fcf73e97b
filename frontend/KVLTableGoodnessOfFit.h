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
// The title carries the model description and "Information criteria are in
// small-is-better form.".
#pragma once

class BpPivotTable;
class BpProcedure;
class QVROutputStats;
struct KVLTableContext;

namespace KVLTableGoodnessOfFit {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats);

} // namespace KVLTableGoodnessOfFit
