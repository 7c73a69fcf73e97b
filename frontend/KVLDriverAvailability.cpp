#include "frontend/KVLDriverAvailability.h"

bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages) {
  if (specs.HasSaveVariables()) {
    messages.GenericWarning(
        "Subcommand ^1 is not available in this version of korvel; no variable is added to the data set.", "SAVE");
  }
  const auto fileNotWritten = [&messages](const char* keyword) {
    messages.GenericWarning("OUTFILE ^1 is not available in this version of korvel; the file is not written.",
                            keyword);
  };
  if (specs.GetOutfileCovB()) fileNotWritten("COVB");
  if (specs.GetOutfileCorB()) fileNotWritten("CORB");
  if (!specs.GetOutfileModel().empty()) fileNotWritten("MODEL");
  if (!specs.GetOutfileParameter().empty()) fileNotWritten("PARAMETER");
  if (specs.GetInitFile()) {
    messages.GenericWarning(
        "Initial values files (CRITERIA INITIAL) are not read by this version of korvel; the fit starts from its "
        "own initial values.");
  }
  return true;
}
