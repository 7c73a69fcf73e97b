/*
 * Builds a pivot table's contents. Dimensions are appended and owned here, and captions and title
 * notes build up in call order. Cells live in a map keyed by one category per dimension. Cell and
 * CellNote both go through MakeKey, which puts each given category in its dimension's slot and
 * rejects any set that does not name exactly one category of each current dimension; a rejected
 * set leaves the table unchanged and returns false. Renderings read cells back through FindCell or
 * the whole map.
 */
#include "host/procedure/output/BpPivotTable.h"

#include <algorithm>

BpPivotTable::BpPivotTable(std::string_view id, BpString title, std::vector<BpSplitValue> split,
                           std::vector<BpString> headings)
    : fId(id), fTitle(std::move(title)), fvSplit(std::move(split)), fvHeadings(std::move(headings)) {}

BpDimension& BpPivotTable::Dimension(const BpCellText& label, BpPlace place) {
  // Held through unique_ptr, so the returned reference and the dimension's address, which IndexOf
  // compares, stay valid when the vector reallocates.
  fvDimensions.push_back(std::make_unique<BpDimension>(label, place, this));
  return *fvDimensions.back();
}

BpPivotTable& BpPivotTable::Caption(const BpString& text) {
  fvCaptions.push_back(text);
  return *this;
}

BpPivotTable& BpPivotTable::Note(const BpAnnotation& note) {
  fvNotes.push_back(note);
  return *this;
}

BpPivotTable& BpPivotTable::MinDataColumnWidth(int characters) {
  // Negative widths become 0 and large ones 1000, e.g. -5 -> 0, 4000 -> 1000.
  fMinDataColumnWidth = std::clamp(characters, 0, 1000);
  return *this;
}

int BpPivotTable::IndexOf(const BpDimension& dimension) const {
  // Matches by address, in linear time; a dimension of another table never matches, even with an
  // equal label.
  for (std::size_t i = 0; i < fvDimensions.size(); ++i) {
    if (fvDimensions[i].get() == &dimension) return static_cast<int>(i);
  }
  return -1;
}

std::optional<BpPivotTable::CellKey> BpPivotTable::MakeKey(std::span<const BpCategory* const> at) const {
  // A missing or extra category fails before any search: with 2 dimensions, {a} or {a, b, c} gives
  // nothing.
  if (at.size() != fvDimensions.size()) return std::nullopt;
  CellKey key(fvDimensions.size(), nullptr);
  for (const BpCategory* category : at) {
    if (category == nullptr) return std::nullopt;
    const int d = IndexOf(category->GetDimension());
    // Rejects a category of another table (d < 0) and two categories of one dimension, e.g. {a1,
    // a2} where both belong to dimension 0; with the size check, every slot ends up filled.
    if (d < 0 || key[static_cast<std::size_t>(d)] != nullptr) return std::nullopt;
    key[static_cast<std::size_t>(d)] = category;
  }
  return key;
}

bool BpPivotTable::Cell(std::span<const BpCategory* const> at, const BpCellText& text) {
  const std::optional<CellKey> key = MakeKey(at);
  if (!key) return false;
  // The cell owns what Replicate returns. Setting a cell twice replaces its text but keeps notes
  // already added.
  fCells[*key].fpText = text.Replicate();
  return true;
}

bool BpPivotTable::Cell(std::initializer_list<const BpCategory*> at, const BpCellText& text) {
  // Lets callers write Cell({row, column}, text); the span views the list's array, which lives
  // until this call returns.
  return Cell(std::span<const BpCategory* const>(at.begin(), at.size()), text);
}

bool BpPivotTable::CellNote(std::span<const BpCategory* const> at, const BpAnnotation& note) {
  const std::optional<CellKey> key = MakeKey(at);
  if (!key) return false;
  // operator[] makes the entry when absent, so a cell may have notes and a null text; notes build
  // up, duplicates included.
  fCells[*key].fvNotes.push_back(note);
  return true;
}

bool BpPivotTable::CellNote(std::initializer_list<const BpCategory*> at, const BpAnnotation& note) {
  return CellNote(std::span<const BpCategory* const>(at.begin(), at.size()), note);
}

const BpPivotTable::CellEntry* BpPivotTable::FindCell(const CellKey& key) const {
  // The key must be in dimension order, as MakeKey builds it; a key in another order finds
  // nothing.
  const auto it = fCells.find(key);
  return it == fCells.end() ? nullptr : &it->second;
}
