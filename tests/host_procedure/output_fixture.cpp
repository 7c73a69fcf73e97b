/*
 * Builds the sample output that the rendering tests share. Each builder asks a BpProcedure for a
 * pivot table, adds a row and a column dimension, fills cells with BpNumber values in the
 * procedure's named display formats, and returns the table by reference. Run hands its dictionary
 * to its document and attaches the document to its message stream. BuildRun then opens one
 * procedure on both and adds output in a fixed order: a warning, the estimates table, the fit
 * table, and then the case summary twice, each after its own SetSplit call.
 */
#include "output_fixture.h"

#include "host/math/MCMV.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"

namespace output_fixture {

namespace {

// The function-local static is built on the first call and reused, so both tables get the same
// note object. ^1 takes "y", and the bracketed list pattern spells out argument 2, which is the
// list of three term names.
const BpAnnotation& ModelFootnote() {
  static const BpAnnotation note("Dependent ^1 Model [%1:, ^1:]2",
                                 {"y", TextArgument::List({{"(Intercept)"}, {"x"}, {"z"}})});
  return note;
}

} // namespace

BpPivotTable& ParameterEstimates(BpProcedure& procedure) {
  BpPivotTable& t = procedure.PivotTable("ParameterEstimates", "Parameter Estimates");
  t.Note(ModelFootnote());
  BpDimension& rows = t.Dimension("Parameter", BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);

  BpCategory& b = cols.Category("B");
  BpCategory& se = cols.Category("Std. Error");
  // "95%" is passed as an argument to the keyed label, not written into the label's text.
  BpGroup& ci = cols.Group(BpString("^1 Wald Confidence Interval", {"95%"}));
  BpCategory& lower = ci.Category("Lower");
  BpCategory& upper = ci.Category("Upper");
  BpGroup& test = cols.Group("Hypothesis Test");
  BpCategory& chi = test.Category("Wald Chi-Square");
  BpCategory& df = test.Category("df");
  BpCategory& sig = test.Category("Sig.");

  BpGroup& params = rows.Group("Parameter");
  const BpFormatSpec coef = BpProcedure::Coefficient();
  // Writes one row's seven cells against the column categories captured by reference. Each
  // statistic has its own format: the coefficient format for B and both bounds, plus
  // CoefficientSE, GeneralStat, Count and Significance.
  auto fill = [&](BpCategory& row, double vb, double vse, double lo, double hi, double vchi, double vdf, double vsig) {
    row.Cell(b, BpNumber(vb, coef));
    row.Cell(se, BpNumber(vse, BpProcedure::CoefficientSE()));
    row.Cell(lower, BpNumber(lo, coef));
    row.Cell(upper, BpNumber(hi, coef));
    row.Cell(chi, BpNumber(vchi, BpProcedure::GeneralStat()));
    row.Cell(df, BpNumber(vdf, BpProcedure::Count()));
    row.Cell(sig, BpNumber(vsig, BpProcedure::Significance()));
  };
  // The missing value fills the cells of statistics that do not exist for a row. For example,
  // [x=2] gets B 0 and df 0, every other cell missing, and a note on its B cell.
  const double m = MCMV::gMissingValue;
  fill(params.Category("(Intercept)"), kIntercept, kInterceptSE, 0.61882, 1.85031, 15.4437, 1, kSigTiny);
  // Verbatim keeps "[x=1]" exactly as written; the label is not used as a dictionary key.
  fill(params.Category(BpString::Verbatim("[x=1]")), -0.5, 0.25, -0.99, -0.01, 4.0, 1, 0.0455);
  BpCategory& x2 = params.Category(BpString::Verbatim("[x=2]"));
  fill(x2, 0, m, m, m, m, 0, m);
  x2.CellNote(b, "Parameter is redundant");
  fill(params.Category("z"), 0.0001234, 0.002, -0.0038, 0.0040, 0.0038, 1, 0.951);
  // (Scale) sits outside the "Parameter" group and fills only four columns, so its test columns
  // stay empty.
  BpCategory& scale = rows.Category("(Scale)");
  scale.Cell(b, BpNumber(1.75, coef));
  scale.Cell(se, BpNumber(0.2, BpProcedure::CoefficientSE()));
  scale.Cell(lower, BpNumber(1.39, coef));
  scale.Cell(upper, BpNumber(2.2, coef));
  scale.CellNote(b, "Scale based on MLE");
  return t;
}

BpPivotTable& GoodnessOfFit(BpProcedure& procedure) {
  BpPivotTable& t = procedure.PivotTable("GoodnessOfFit", "Goodness of Fit");
  // Note returns something that can be chained, so the table gets two notes: the shared model note
  // and the text note.
  t.Note(ModelFootnote()).Note("Information criteria are in small-is-better form.");
  BpDimension& rows = t.Dimension("Criterion", BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  BpCategory& value = cols.Category("Value");
  BpCategory& df = cols.Category("df");
  BpCategory& perDf = cols.Category("Value/df");
  const BpFormatSpec stat = BpProcedure::GeneralStat();
  // Value/df is worked out here rather than passed in. For example, 40.5 / 36 gives 1.125. The
  // rows built without this helper fill only Value.
  auto withDf = [&](const char* label, double v, double d) {
    BpCategory& r = rows.Category(label);
    r.Cell(value, BpNumber(v, stat));
    r.Cell(df, BpNumber(d, BpProcedure::Count()));
    r.Cell(perDf, BpNumber(v / d, stat));
  };
  withDf("Deviance", 40.5, 36);
  withDf("Scaled Deviance", 40.0, 36);
  BpCategory& ll = rows.Category("Log Likelihood");
  // This note goes on a row category, not on the table.
  ll.Note("Full log likelihood function displayed");
  ll.Cell(value, BpNumber(-74.25, stat));
  BpCategory& aic = rows.Category("Akaike's Information Criterion (AIC)");
  aic.Cell(value, BpNumber(158.5, stat));
  return t;
}

BpPivotTable& CaseProcessingSummary(BpProcedure& procedure, double included, double excluded) {
  BpPivotTable& t = procedure.PivotTable("CaseProcessingSummary", "Case Processing Summary");
  BpDimension& rows = t.Dimension("Cases", BpPlace::Row);
  BpDimension& cols = t.Dimension("Statistics", BpPlace::Column);
  BpCategory& n = cols.Category("N");
  BpCategory& percent = cols.Category("Percent");
  // The total is the denominator for every percent. With 40 and 2 the total is 42, so the rows
  // show 95.238…, 4.761… and 100. If both counts are 0, every percent is 0/0.
  const double total = included + excluded;
  for (auto [label, v] : {std::pair{"Included", included}, {"Excluded", excluded}, {"Total", total}}) {
    BpCategory& r = rows.Category(label);
    r.Cell(n, BpNumber(v, BpProcedure::Count()));
    r.Cell(percent, BpNumber(100.0 * v / total, BpProcedure::Percent()));
  }
  return t;
}

// fDictionary is declared before fDocument in Run, so it is built before the document receives its
// address.
Run::Run() : fDocument(&fDictionary) {
  fDictionary.SetProcedure("KORVEL");
  fMessages.Attach(fDocument);
}

void BuildRun(Run& run) {
  BpProcedure procedure("Generalized Linear Models", run.fDocument, run.fMessages);
  // The warning is issued before any table, so it comes ahead of the tables in the document.
  BpError(procedure, MessageLevel::Warning)
      .Show(BpComposite("The maximum number of iterations was reached but convergence was not achieved...").Finish());
  ParameterEstimates(procedure);
  GoodnessOfFit(procedure);
  // Each case summary is built after its own SetSplit call: North with 40 included and 2 excluded,
  // South with 21 and 0.
  procedure.SetSplit({{"region", "North"}, {"year", "2020"}});
  CaseProcessingSummary(procedure, 40, 2);
  procedure.SetSplit({{"region", "South"}, {"year", "2020"}});
  CaseProcessingSummary(procedure, 21, 0);
}

} // namespace output_fixture
