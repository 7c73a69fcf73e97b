// The text rendering: the document for a terminal. Titles and headings are
// lines of their own, messages read "Warning: ...", and a table is
//
//   Split: region = North              (under split files)
//   Parameter Estimates                (title, with its footnote markers)
//   ====================================================
//   column labels: groups over their columns, underlined with dashes;
//   long labels wrap; the labels of the row dimensions on the last line
//   ----------------------------------------------------
//   rows: labels on the left (a group's label only on its first row),
//   numbers right-aligned, texts left-aligned, two spaces between columns
//   ====================================================
//   caption lines
//   a. footnotes, one per line
//
// Footnote markers follow the text they mark as "^a" ("(Scale)^b,c"); on
// numbers they hang right of the digits, which stay aligned.
// Widths are display columns (DisplayWidth.h: an East Asian wide character
// takes two, a combining mark none); control characters in data show as
// spaces. Items are separated by one empty line; lines carry no
// trailing blanks.
#pragma once

#include <string>
#include <string_view>

#include "host/procedure/output/DisplayWidth.h"
#include "host/procedure/output/OutputRenderer.h"
#include "host/procedure/output/RenderedTable.h"

class TextRenderer final : public IOutputRenderer {
 public:
  void Render(const OutputDocument& document, std::ostream& out) const override;
};

// One table as text (lines ending in "\n").
std::string RenderTableText(const RenderedTable& table);
