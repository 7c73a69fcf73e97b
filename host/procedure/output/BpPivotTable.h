// A pivot table of the output: identifier, title, dimensions of categories,
// cells, footnotes and an optional caption, with the split values of the
// split group it belongs to. Tables are made by BpHeading::PivotTable (or the
// procedure) and owned by the output document; Destroy takes a table out of
// the output (it stays a valid object).
//
// Make every dimension before setting cells: a cell addresses one category
// of each dimension that exists when it is set.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpCellText.h"
#include "host/procedure/output/BpDimension.h"
#include "host/procedure/output/BpSplitValue.h"

class BpPivotTable {
 public:
  // What one cell holds: its text (null for a cell that has only notes) and
  // its footnotes.
  struct CellEntry {
    std::unique_ptr<BpCellText> fpText;
    std::vector<BpAnnotation> fvNotes;
  };
  // A cell's address: one category per dimension, in dimension order.
  using CellKey = std::vector<const BpCategory*>;

  BpPivotTable(std::string_view id, BpString title, std::vector<BpSplitValue> split, std::vector<BpString> headings);
  BpPivotTable(const BpPivotTable&) = delete;
  BpPivotTable& operator=(const BpPivotTable&) = delete;

  // A new dimension after the existing ones (outer before inner within a place).
  BpDimension& Dimension(const BpCellText& label, BpPlace place);
  BpDimension& Dimension(std::string_view key, BpPlace place) { return Dimension(BpString(key), place); }

  // A caption under the table; a second caption adds a line.
  BpPivotTable& Caption(const BpString& text);
  // A footnote on the title.
  BpPivotTable& Note(const BpAnnotation& note);
  // The narrowest a data column may be in the text rendering (characters).
  BpPivotTable& MinDataColumnWidth(int characters);
  // Takes the table out of the output.
  void Destroy() { fbDestroyed = true; }

  // Sets a cell by its categories (any order, one of each dimension); false
  // when they do not address one cell of this table.
  bool Cell(std::span<const BpCategory* const> at, const BpCellText& text);
  bool Cell(std::initializer_list<const BpCategory*> at, const BpCellText& text);
  bool CellNote(std::span<const BpCategory* const> at, const BpAnnotation& note);
  bool CellNote(std::initializer_list<const BpCategory*> at, const BpAnnotation& note);

  // ---- Read access for the renderings ----
  const std::string& GetId() const { return fId; }
  const BpString& GetTitle() const { return fTitle; }
  const std::vector<BpSplitValue>& GetSplit() const { return fvSplit; }
  const std::vector<BpString>& GetHeadings() const { return fvHeadings; }
  const std::vector<BpAnnotation>& GetNotes() const { return fvNotes; }
  const std::vector<BpString>& GetCaptions() const { return fvCaptions; }
  int GetMinDataColumnWidth() const { return fMinDataColumnWidth; }
  bool IsDestroyed() const { return fbDestroyed; }
  int GetDimensionCount() const { return static_cast<int>(fvDimensions.size()); }
  const BpDimension& GetDimension(int index) const { return *fvDimensions[static_cast<std::size_t>(index)]; }
  // The index of a dimension of this table, -1 for another's.
  int IndexOf(const BpDimension& dimension) const;
  // The cell at a key, or null.
  const CellEntry* FindCell(const CellKey& key) const;
  const std::map<CellKey, CellEntry>& GetCells() const { return fCells; }

 private:
  // The key of a set of categories, or nothing when they do not address a cell.
  std::optional<CellKey> MakeKey(std::span<const BpCategory* const> at) const;

  std::string fId;
  BpString fTitle;
  std::vector<BpSplitValue> fvSplit;
  std::vector<BpString> fvHeadings;
  std::vector<std::unique_ptr<BpDimension>> fvDimensions;
  std::vector<BpAnnotation> fvNotes;
  std::vector<BpString> fvCaptions;
  std::map<CellKey, CellEntry> fCells;
  int fMinDataColumnWidth = 0;
  bool fbDestroyed = false;
};
