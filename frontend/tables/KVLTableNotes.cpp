/*
 * Adds the procedure's note rows from the validated specifications. Each function collects label
 * and text entries in a local vector and passes them to the procedure in one AddNotes call.
 */
#include "frontend/tables/KVLTableNotes.h"

#include <vector>

#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpProcedure.h"

namespace KVLTableNotes {

void AddDataHandling(BpProcedure& procedure, const KVLValidSpecs& specs) {
  std::vector<BpNoteEntry> entries;
  if (specs.GetInitFile()) {
    // This row appears only when an initial values file was given; its document string is wrapped
    // with BpString::Verbatim, unlike the fixed texts beside it.
    entries.push_back({"Initial Values File", BpString::Verbatim(specs.GetInitFile()->GetDocString())});
  }
  entries.push_back({"Definition of Missing", specs.IsIncludeUserMissing() ? "User missing included in korvel ..."
                                                                           : "User missing excluded in korvel ..."});
  entries.push_back({"Cases Used", "Cases used listwise in korvel ..."});
  // A negative frequency weight index means no weight variable is set.
  entries.push_back({"Weight Handling", specs.GetFreqWeightIndex() >= 0
                                            ? "Weight values are rounded to the nearest whole numbers"
                                            : "not applicable"});
  procedure.AddNotes(entries);
}

void AddFiles(BpProcedure& procedure, const KVLValidSpecs& specs) {
  std::vector<BpNoteEntry> entries;
  if (specs.GetOutfileCovB()) {
    entries.push_back({"Parameter Covariance Matrix File", BpString::Verbatim(specs.GetOutfileCovB()->GetDocString())});
  }
  if (specs.GetOutfileCorB()) {
    entries.push_back(
        {"Parameter Correlation Matrix File", BpString::Verbatim(specs.GetOutfileCorB()->GetDocString())});
  }
  // Unlike AddDataHandling, AddNotes is not called at all when neither matrix file was named.
  if (!entries.empty()) procedure.AddNotes(entries);
}

} // namespace KVLTableNotes
