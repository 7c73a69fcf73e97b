/*
 * Writes one marginal-means result to the component display, in a fixed order: request, status,
 * spec, confidence level, design flag, each cell, the L matrix and compared position, then every
 * contrast block with its tests and overall test.
 */
#include "inference/emmeans/QVREmmeansResult.h"

#include "host/math/MCComponentDisplay.h"

void QVREmmeansResult::Display(const MCComponentDisplay::DisplayContext& display) const {
  // Nothing is written when display is off.
  if (!display.IsOn()) return;
  display.DisplayStart("QVREmmeansResult");
  display.DisplayI("Request", fIndex);
  display.DisplayI("Status", fStatus.GetCode());
  fSpec.Display(display);
  display.DisplayD("Confidence level", fConfidenceLevel);
  display.DisplayB("Complete design", fbCompleteDesign);
  for (const QVREmmeansStats& cell : fvCells) cell.Display(display);
  display.DisplayRM("L matrix", fLMatrix);
  display.DisplayI("Compared factor position", fCompareSlot);
  for (const QVREmmeansBlock& block : fvBlocks) {
    display.DisplayIV("Block categories", block.fvCategories);
    display.DisplayIV("Levels", block.fvLevels);
    display.DisplayI("Reference category", block.fReferenceCategory);
    display.DisplayRM("Contrast coefficients", block.fContrast);
    display.DisplayRM("Contrast L matrix", block.fLMatrix);
    for (const QVRTestStats& test : block.fvTests) test.Display(display);
    block.fOverall.Display(display);
  }
  display.DisplayEnd("QVREmmeansResult");
}
