/*
 * Makes the "GoodnessOfFit" table in one of two forms, chosen by settings.IsGEE(). For a given
 * model, exactly one of Make and MakeGEE returns a table and the other returns null. Make reads
 * the deviance and Pearson sums, the log-likelihoods and the information criteria from
 * QVROutputStats. MakeGEE reads QIC and QICC from GEEResults. Both attach the model note and the
 * small-is-better note, and put rows under "Criterion" with values in the "Value" column.
 */
#include "frontend/tables/KVLTableGoodnessOfFit.h"

#include <utility>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "component/GEEResults.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVROutputStats.h"

namespace KVLTableGoodnessOfFit {

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVROutputStats& stats) {
  const QVR::QVRSettings& settings = context.fSettings;
  // A GEE model always gets null here; MakeGEE covers it.
  if (!context.Prints(KVLPrintOption::Fit) || settings.IsGEE()) return nullptr;
  // Only a scale estimated from the deviance or the Pearson statistic adds the adjusted
  // log-likelihood row below.
  const bool scaleFromFit =
      settings.GetScaleType() == QVR::ScaleType::Deviance || settings.GetScaleType() == QVR::ScaleType::Pearson;

  BpPivotTable& table = procedure.PivotTable("GoodnessOfFit", "Goodness of Fit");
  table.Note(context.ModelNote());
  table.Note("Information criteria are in small-is-better form.");
  BpDimension& rows = table.Dimension("Criterion", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& value = cols.Category("Value");
  BpCategory& df = cols.Category("df");
  BpCategory& perDf = cols.Category("Value/df");

  const BpFormatSpec stat = BpProcedure::GeneralStat();
  // Each call writes one row: the value, the same residual df taken from stats, and Value/df only
  // when a pointer is given. A null pointer leaves that cell empty, as the scaled rows need.
  auto sum = [&](const char* label, double v, const double* perDfValue) {
    BpCategory& row = rows.Category(label);
    row.Cell(value, BpNumber(v, stat));
    row.Cell(df, BpNumber(stats.fNDegFreedom, BpProcedure::Count()));
    if (perDfValue != nullptr) row.Cell(perDf, BpNumber(*perDfValue, stat));
  };
  sum("Deviance", stats.fDeviance, &stats.fDevianceByDegFreedom);
  sum("Scaled Deviance", stats.fScaleDeviance, nullptr);
  sum("Pearson Chi-Square", stats.fPearsonChiSquare, &stats.fPearsonChiSquareByDegFreedom);
  sum("Scaled Pearson Chi-Square", stats.fScalePearsonChiSquare, nullptr);

  // The log-likelihood row fills only Value; its df and Value/df cells stay empty.
  BpCategory& logLikelihood = rows.Category("Log Likelihood");
  logLikelihood.Cell(value, BpNumber(stats.fLogLikehood, stat));
  // The LLFuncType setting decides which of the two footnotes the row carries: full or kernel.
  logLikelihood.Note(settings.GetLLFuncType() == QVR::LogLikeType::Full ? "Full log likelihood function displayed"
                                                                        : "Kernel log likelihood function displayed");
  if (scaleFromFit) {
    logLikelihood.Note("Log likelihood based on scale 1 ...");
    BpCategory& adjusted = rows.Category("Adjusted Log Likelihood");
    // The adjusted row shows fLogLikehoodScaleFixed, while the row above shows fLogLikehood.
    adjusted.Cell(value, BpNumber(stats.fLogLikehoodScaleFixed, stat));
    adjusted.Note("Adjusted log likelihood based on estimated scale ...");
  }
  const std::pair<const char*, double> criteria[] = {
      {"Akaike's Information Criterion (AIC)", stats.fAIC},
      {"Finite Sample Corrected AIC (AICC)", stats.fAICC},
      {"Bayesian Information Criterion (BIC)", stats.fBIC},
      {"Consistent AIC (CAIC)", stats.fCAIC},
  };
  // The four criteria are added in a fixed order, each with a value only.
  for (const auto& [label, v] : criteria) rows.Category(label).Cell(value, BpNumber(v, stat));
  return &table;
}

BpPivotTable* MakeGEE(BpProcedure& procedure, const KVLTableContext& context, const GEEResults& results) {
  const QVR::QVRSettings& settings = context.fSettings;
  if (!context.Prints(KVLPrintOption::Fit) || !settings.IsGEE()) return nullptr;
  BpPivotTable& table = procedure.PivotTable("GoodnessOfFit", "Goodness of Fit");
  table.Note(context.ModelNote());
  table.Note("Information criteria are in small-is-better form.");
  BpDimension& rows = table.Dimension("Criterion", BpPlace::Row);
  BpCategory& value = table.Dimension("Statistics", BpPlace::Column).Category("Value");
  // The footnote is chosen once and attached to both QIC rows.
  const char* note = settings.GetLLFuncType() == QVR::LogLikeType::Full ? "Full log quasi-likelihood function displayed"
                                                                         : "Kernel log quasi-likelihood function displayed";
  const std::pair<const char*, double> criteria[] = {
      {"Quasi Likelihood under Independence Model Criterion (QIC)", results.fQIC},
      {"Corrected Quasi Likelihood under Independence Model Criterion (QICC)", results.fQICC},
  };
  for (const auto& [label, v] : criteria) {
    BpCategory& row = rows.Category(label);
    row.Cell(value, BpNumber(v, BpProcedure::GeneralStat()));
    row.Note(note);
  }
  return &table;
}

} // namespace KVLTableGoodnessOfFit
