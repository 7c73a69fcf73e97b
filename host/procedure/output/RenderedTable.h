// A pivot table laid out for rendering: every text translated and resolved,
// the row and column combinations in order, and the footnotes numbered. The
// text, HTML and JSON renderers all read this form, so they agree on what a
// table holds.
//
// Axes. Layer dimensions are shown as the outermost row dimensions (a layer
// category leads each row's labels), then the row dimensions; the column
// dimensions nest outer to inner in the order made. A row (column) is one
// combination of categories, one of each dimension of its axis. With one
// dimension on an axis every category is a row (column); with several, only
// the combinations that hold a cell or a cell note are shown. An axis
// without dimensions has one row (column) with an empty label path.
//
// Labels. A category's path runs from its outermost group (the dimension's
// own label only when the dimension shows it) down to the category; the path
// of a row or column joins the paths of its axis's dimensions.
//
// Footnotes. Identical texts share one footnote. They are numbered in reading
// order: the title (table notes, then dimension notes), the column labels
// level by level from the top, then each row's labels and cells. FootnoteMarker
// turns a number into its marker: 0 -> "a", 25 -> "z", 26 -> "aa".
#pragma once

#include <string>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/TextCatalogue.h"

struct RenderedLabel {
  std::string fText;
  std::vector<int> fvNotes;     // footnote numbers
  const void* fpNode = nullptr; // identity of the group or category
  // Columns: the header level (groups from the top, the dimension's leaf on
  // the dimension's last level). Rows: the first stub column, and fSpan the
  // number of stub columns (a category of a shallow path spans to the right).
  int fLevel = 0;
  int fSpan = 1;
};

struct RenderedCell {
  enum class Kind { Empty, Number, Text };
  Kind fKind = Kind::Empty;
  double fValue = MCMV::gMissingValue; // numbers: the full value
  std::string fText;                   // the display text ("" for missing)
  std::vector<int> fvNotes;
};

// A label path split by dimension: fvSegments[d] is the path within the
// axis's d-th dimension, outermost first.
struct RenderedPath {
  std::vector<std::vector<RenderedLabel>> fvSegments;
  std::vector<RenderedLabel> Flat() const;
};

struct RenderedRow {
  RenderedPath fPath;
  std::vector<RenderedCell> fvCells; // one per column
};

// The label of a row dimension shown above its stub columns ("" when the
// dimension's label is part of the paths).
struct RenderedStubHeader {
  std::string fText;
  int fStart = 0;
  int fSpan = 1;
};

struct RenderedTable {
  std::string fId;
  std::string fTitle;
  std::vector<int> fvTitleNotes;
  std::vector<std::string> fvHeadings;
  std::vector<BpSplitValue> fvSplit;
  std::vector<RenderedPath> fvColumns;
  std::vector<bool> fvNumericColumns; // a column holding any number
  std::vector<RenderedRow> fvRows;
  std::vector<RenderedStubHeader> fvStubHeaders;
  int fNStubColumns = 0;  // label columns of the rows
  int fNHeaderLevels = 0; // label levels of the columns
  std::vector<std::string> fvFootnotes;
  std::vector<std::string> fvCaptions;
  int fMinDataColumnWidth = 0;
};

RenderedTable LayOutTable(const BpPivotTable& table, const ITextCatalogue* catalogue);

std::string FootnoteMarker(int index);
