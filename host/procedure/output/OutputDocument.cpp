#include "host/procedure/output/OutputDocument.h"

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
  return *fvItems.back().fpTable;
}
