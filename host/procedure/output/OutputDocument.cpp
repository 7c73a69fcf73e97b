/*
 * Collects the run's output as one ordered list of items. Messages, titles, headings and tables
 * are appended at the end, while a figure may be inserted behind the table it belongs to.
 * Renderers later walk the list from front to back.
 */
#include "host/procedure/output/OutputDocument.h"

#include <algorithm>

void OutputDocument::Message(MessageLevel level, std::string_view text) {
  OutputItem item;
  item.fKind = OutputItemKind::Message;
  item.fLevel = level;
  item.fMessage = std::string(text);
  fvItems.push_back(std::move(item));
}

void OutputDocument::AddTitle(const BpString& title) {
  OutputItem item;
  item.fKind = OutputItemKind::Title;
  item.fText = title;
  fvItems.push_back(std::move(item));
}

void OutputDocument::AddHeading(const BpString& text, int depth) {
  OutputItem item;
  item.fKind = OutputItemKind::Heading;
  item.fText = text;
  item.fDepth = depth;
  fvItems.push_back(std::move(item));
}

BpPivotTable& OutputDocument::AddTable(std::unique_ptr<BpPivotTable> table) {
  OutputItem item;
  item.fKind = OutputItemKind::Table;
  item.fpTable = std::move(table);
  fvItems.push_back(std::move(item));
  // The table lives on the heap, so this reference survives later growth of fvItems or insertion
  // into it, which moves only the owning pointer.
  return *fvItems.back().fpTable;
}

void OutputDocument::AddFigure(OutputFigure figure, const BpPivotTable* table) {
  OutputItem item;
  item.fKind = OutputItemKind::Figure;
  item.fFigure = std::move(figure);
  auto at = fvItems.end();
  if (table != nullptr) {
    const auto owner = std::find_if(fvItems.begin(), fvItems.end(), [table](const OutputItem& i) {
      return i.fKind == OutputItemKind::Table && i.fpTable.get() == table;
    });
    if (owner != fvItems.end()) {
      // Skips the figures already behind the table, so the figures for one table keep the order
      // they were added in.
      at = owner + 1;
      while (at != fvItems.end() && at->fKind == OutputItemKind::Figure) ++at;
    }
  }
  fvItems.insert(at, std::move(item));
}

bool OutputDocument::HasFigures() const {
  return std::any_of(fvItems.begin(), fvItems.end(),
                     [](const OutputItem& i) { return i.fKind == OutputItemKind::Figure; });
}
