/*
 * Refuses a command that asks for repeated measures with an error naming REPEATED; every other
 * command passes.
 */
#include "frontend/KVLDriverAvailability.h"

bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages) {
  if (specs.IsRepeated()) {
    messages.GenericError(
        "Repeated-measures models (subcommand ^1) are not available in this version of korvel; the command is "
        "not run.",
        "REPEATED");
    return false;
  }
  return true;
}
