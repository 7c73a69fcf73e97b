/*
 * Turns each progress report of the component into a KVLIterationRow, keeps the rows for the
 * tables and lists them for developers. Each OnProgress appends one row and then passes the
 * updated row count to the host counter, if there is one.
 */
#include "frontend/tables/KVLIterationData.h"

#include <utility>

#include "engine/optimizer/QVRReporter.h"
#include "host/math/MCComponentDisplay.h"

void KVLIterationData::OnProgress(const QVR::ProgressReport& report) {
  using R = QVR::QVRReporter;
  KVLIterationRow row;
  row.iterNum = report.GetIntValue(R::kIterNum);
  row.stepHalving = report.GetIntValue(R::kStepHalving);
  row.badCases = report.GetIntValue(R::kBadCases);
  row.goodCase = report.GetIntValue(R::kGoodCase);
  row.loglike = report.GetDoubleValue(R::kLogLike);
  // A report without estimates leaves paramEstim empty, so Fill shows missing for every parameter
  // of that row.
  if (const std::vector<double>* estimates = report.GetVectorValue(R::kParamEstim)) row.paramEstim = *estimates;
  row.scale = report.GetDoubleValue(R::kScale);
  row.distParameter = report.GetDoubleValue(R::kDistParameter);
  row.upperBoundary = report.GetIntValue(R::kUpperBoundary);
  row.paramIndex = report.GetIntValue(R::kParamIndex);
  fvRows.push_back(std::move(row));
  // Called after the push so the count includes this report; fCounter is passed by reference, so
  // the host may change it between calls.
  if (fCounterService) fCounterService(fCounter, GetNRows());
}

void KVLIterationData::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("KVLIterationData");
  display.DisplayI("Number of rows", GetNRows());
  for (const KVLIterationRow& row : fvRows) {
    display.DisplayI("Iteration number", row.iterNum);
    display.DisplayI("Number of step-halvings", row.stepHalving);
    display.DisplayI("Number of bad cases", row.badCases);
    display.DisplayI("Good case indicator", row.goodCase);
    display.DisplayD("Log likelihood", row.loglike);
    display.DisplayDV("Parameter estimates", row.paramEstim);
    display.DisplayD("Scale", row.scale);
    display.DisplayD("Distribution parameter", row.distParameter);
    display.DisplayI("Upper boundary indicator", row.upperBoundary);
    display.DisplayI("Parameter index", row.paramIndex);
  }
  display.DisplayEnd("KVLIterationData");
}
