// Tables built the way the procedure builds them, shared by the rendering
// tests: parameter estimates with nested interval columns, a goodness-of-fit
// table with footnotes, and a case summary under split files.
#pragma once

#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"

namespace output_fixture {

// Values with more digits than any display format shows.
inline constexpr double kIntercept = 1.2345678901234567;
inline constexpr double kInterceptSE = 0.31415926535897931;
inline constexpr double kSigTiny = 6.8e-05;

// "Parameter Estimates": rows (Intercept), [x=1], [x=2] (redundant), z in
// the group "Parameter", then (Scale); columns B, Std. Error, the interval
// group with Lower/Upper, and "Hypothesis Test" with its three columns.
BpPivotTable& ParameterEstimates(BpProcedure& procedure);

// "Goodness of Fit": criteria against Value, df, Value/df; the model and
// small-is-better footnotes on the title, a footnote on "Log Likelihood".
BpPivotTable& GoodnessOfFit(BpProcedure& procedure);

// "Case Processing Summary": Included/Excluded/Total against N and Percent.
BpPivotTable& CaseProcessingSummary(BpProcedure& procedure, double included, double excluded);

// A run: a warning, the estimates and the fit table, then two split groups
// of the case summary.
struct Run {
  FacSTDictionary fDictionary;
  OutputDocument fDocument;
  MessageStream fMessages;
  Run();
};
void BuildRun(Run& run);

} // namespace output_fixture
