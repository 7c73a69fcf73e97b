/*
 * Writes one cell's categories and statistics to the component display, but only when display is
 * on.
 */
#include "inference/emmeans/QVREmmeansStats.h"

#include "host/math/MCComponentDisplay.h"

void QVREmmeansStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  if (!display.IsOn()) return;
  display.DisplayStart("QVREmmeansStats");
  display.DisplayIV("Categories", fvCategories);
  display.DisplayD("Mean", fMean);
  display.DisplayD("Standard error", fStdError);
  display.DisplayD("Lower", fLower);
  display.DisplayD("Upper", fUpper);
  display.DisplayD("Significance", fSignificance);
  display.DisplayD("Degree of freedom", fDF);
  display.DisplayEnd("QVREmmeansStats");
}
