// The HTML rendering: one self-contained page (inline style, no scripts, no
// images, no links to anything outside it) that any browser shows. Titles
// and headings are h1/h2..., messages paragraphs marked by level, and each
// table an HTML table with its title as caption, the split values in a line
// above it, column groups spanning their columns, numbers right-aligned,
// footnote markers as superscripts and the footnotes and caption under it.
// Every text is escaped, so names, labels and values from the data cannot
// inject markup.
//
// A document with figures adds to that page, and only then: each figure in
// a <figure class="plot" data-plot="KIND"> with its Vega specification in a
// JSON data block and its caption, Vega's library inlined once at the end
// with the script that draws every figure as SVG, a print stylesheet, and a
// Content-Security-Policy that lets the page fetch nothing.
#pragma once

#include <string>
#include <string_view>

#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/output/OutputRenderer.h"
#include "host/procedure/output/RenderedTable.h"

class HtmlRenderer final : public IOutputRenderer {
 public:
  void Render(const OutputDocument& document, std::ostream& out) const override;
};

// One figure as an HTML fragment (drawn by the page's script).
std::string RenderFigureHtml(const OutputFigure& figure);

// One table as an HTML fragment.
std::string RenderTableHtml(const RenderedTable& table);

// The text with & < > " ' replaced by character references.
std::string HtmlEscape(std::string_view text);
