/*
 * Joins the release and revision macros into one version line.
 */
#include "cli/Version.h"

std::string KorvelVersionLine() {
  return std::string("korvel ") + KORVEL_VERSION + " (revision " + KORVEL_REVISION + ")";
}
