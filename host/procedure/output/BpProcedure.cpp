/*
 * Ties a run's title, notes table and message sink to its document. Construction shows the title.
 * Notes go into one lazily made table, and each AddNotes and AddNotesWithGroup call extends its
 * single row dimension.
 */
#include "host/procedure/output/BpProcedure.h"

#include "host/procedure/output/OutputDocument.h"

// The procedure is its own outermost heading, with an empty heading path.
BpProcedure::BpProcedure(std::string_view title, OutputDocument& document, IMessageSink& messages)
    : BpHeading(this, &document, {}), fTitle(title), fMessages(messages) {
  document.AddTitle(fTitle);
}

const ITextCatalogue* BpProcedure::GetCatalogue() const { return fpDocument->GetCatalogue(); }

BpDimension& BpProcedure::NotesDimension() {
  if (fpNotesDimension == nullptr) {
    // Notes belong to the run, not to a split group, and sit at the top of
    // the procedure's outline.
    BpPivotTable& table = fpDocument->AddTable(std::make_unique<BpPivotTable>(
        "Notes", BpString("Notes"), std::vector<BpSplitValue>{}, std::vector<BpString>{}));
    // The pointer stays valid because the document owns the table and the table holds its
    // dimensions through unique_ptr.
    fpNotesDimension = &table.Dimension(BpString::Verbatim(""), BpPlace::Row);
  }
  return *fpNotesDimension;
}

void BpProcedure::AddNotes(const std::vector<BpNoteEntry>& entries) {
  BpDimension& rows = NotesDimension();
  for (const BpNoteEntry& e : entries) rows.Category(e.fLabel).Cell(e.fText);
}

void BpProcedure::AddNotesWithGroup(const BpString& group, const std::vector<BpNoteEntry>& entries) {
  BpDimension& rows = NotesDimension();
  // The reference into the map lets one lookup both find and record the group; equal keys reuse
  // one group, so its rows stay together across calls.
  BpGroup*& g = fNotesGroups[group.GetKey()];
  if (g == nullptr) g = &rows.Group(group);
  for (const BpNoteEntry& e : entries) g->Category(e.fLabel).Cell(e.fText);
}
