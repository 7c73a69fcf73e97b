#include "frontend/KVLDriverAvailability.h"

bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages) {
  // A file that is not written is not listed among the command's files either.
  const auto fileNotWritten = [&messages](const char* keyword) {
    messages.GenericWarning("OUTFILE ^1 is not available in this version of korvel; the file is not written.",
                            keyword);
  };
  if (!specs.GetOutfileModel().empty()) {
    fileNotWritten("MODEL");
    specs.SetOutfileModel({});
  }
  if (!specs.GetOutfileParameter().empty()) {
    fileNotWritten("PARAMETER");
    specs.SetOutfileParameter({});
  }
  return true;
}
