/*
 * Turns the output document into one JSON value holding messages and each live table in document
 * order; titles, headings and figures produce nothing. Tables are laid out with the document's
 * catalogue and mapped field by field by TableJson, and the result is dumped compactly.
 */
#include "host/procedure/output/RenderJson.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/output/RenderedTable.h"

namespace {

using Json = nlohmann::ordered_json;

bool AnyNotes(const std::vector<RenderedLabel>& labels) {
  for (const RenderedLabel& l : labels) {
    if (!l.fvNotes.empty()) return true;
  }
  return false;
}

Json LabelNotes(const std::vector<RenderedLabel>& labels) {
  Json notes = Json::array();
  // One array per label, empty when the label has no notes, so the positions match the labels in
  // the path.
  for (const RenderedLabel& l : labels) notes.push_back(l.fvNotes);
  return notes;
}

Json CellValue(const RenderedCell& cell) {
  switch (cell.fKind) {
    case RenderedCell::Kind::Empty: return nullptr;
    case RenderedCell::Kind::Text: return cell.fText;
    case RenderedCell::Kind::Number:
      // Missing, NaN and infinite values become null, since JSON has no number for them.
      if (MCMV::IsMissing(cell.fValue) || !std::isfinite(cell.fValue)) return nullptr;
      return cell.fValue;
  }
  return nullptr;
}

Json TableJson(const RenderedTable& t) {
  Json table;
  table["kind"] = "table";
  table["id"] = t.fId;
  table["title"] = t.fTitle;
  // A table without a split gets null rather than an empty array.
  if (t.fvSplit.empty()) {
    table["split"] = nullptr;
  } else {
    Json split = Json::array();
    for (const BpSplitValue& s : t.fvSplit) split.push_back(Json{{"variable", s.fVariable}, {"value", s.fValue}});
    table["split"] = std::move(split);
  }
  Json columns = Json::array();
  bool columnNotes = false;
  for (const RenderedPath& c : t.fvColumns) {
    Json path = Json::array();
    const std::vector<RenderedLabel> labels = c.Flat();
    for (const RenderedLabel& l : labels) path.push_back(l.fText);
    columns.push_back(std::move(path));
    // A footnote on any column label turns on the table's notes object.
    columnNotes = columnNotes || AnyNotes(labels);
  }
  table["columns"] = std::move(columns);
  Json rows = Json::array();
  for (const RenderedRow& r : t.fvRows) {
    Json row;
    Json labels = Json::array();
    const std::vector<RenderedLabel> flat = r.fPath.Flat();
    for (const RenderedLabel& l : flat) labels.push_back(l.fText);
    row["labels"] = std::move(labels);
    Json cells = Json::array();
    bool cellNotes = false;
    for (const RenderedCell& c : r.fvCells) {
      cells.push_back(CellValue(c));
      cellNotes = cellNotes || !c.fvNotes.empty();
    }
    row["cells"] = std::move(cells);
    // A row gets notes only when one of its cells or labels has any; it then has an entry, empty
    // or not, for every label and every cell.
    if (cellNotes || AnyNotes(flat)) {
      Json notes;
      notes["labels"] = LabelNotes(flat);
      Json perCell = Json::array();
      for (const RenderedCell& c : r.fvCells) perCell.push_back(c.fvNotes);
      notes["cells"] = std::move(perCell);
      row["notes"] = std::move(notes);
    }
    rows.push_back(std::move(row));
  }
  table["rows"] = std::move(rows);
  table["footnotes"] = t.fvFootnotes;
  if (t.fvCaptions.empty()) {
    table["caption"] = nullptr;
  } else {
    std::string caption;
    // Several captions become one string joined with newlines, so captions "a" and "b" give
    // "a\nb".
    for (std::size_t i = 0; i < t.fvCaptions.size(); ++i) caption += (i > 0 ? "\n" : "") + t.fvCaptions[i];
    table["caption"] = caption;
  }
  if (!t.fvHeadings.empty()) table["heading"] = t.fvHeadings;
  // When notes are present, the columns list covers every column, not only the marked ones.
  if (!t.fvTitleNotes.empty() || columnNotes) {
    Json notes;
    notes["title"] = t.fvTitleNotes;
    Json perColumn = Json::array();
    for (const RenderedPath& c : t.fvColumns) perColumn.push_back(LabelNotes(c.Flat()));
    notes["columns"] = std::move(perColumn);
    table["notes"] = std::move(notes);
  }
  return table;
}

} // namespace

std::string RenderDocumentJson(const OutputDocument& document) {
  Json items = Json::array();
  for (const OutputItem& item : document.GetItems()) {
    if (item.fKind == OutputItemKind::Message) {
      Json message;
      message["kind"] = "message";
      message["level"] = std::string(MessageLevelKey(item.fLevel));
      message["text"] = item.fMessage;
      items.push_back(std::move(message));
    } else if (item.fKind == OutputItemKind::Table && !item.fpTable->IsDestroyed()) {
      items.push_back(TableJson(LayOutTable(*item.fpTable, document.GetCatalogue())));
    }
  }
  Json root;
  root["output"] = std::move(items);
  // Compact output with no indentation and with non-ASCII text kept as it is; invalid UTF-8 bytes
  // are replaced rather than raising an exception.
  return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void JsonRenderer::Render(const OutputDocument& document, std::ostream& out) const {
  out << RenderDocumentJson(document) << '\n';
}
