// The HTML rendering: one self-contained page (inline style, no scripts, no
// images, no links to anything outside it) that any browser shows. Titles
// and headings are h1/h2..., messages paragraphs marked by level, and each
// table an HTML table with its title as caption, the split values in a line
// above it, column groups spanning their columns, numbers right-aligned,
// footnote markers as superscripts and the footnotes and caption under it.
// Every text is escaped, so names, labels and values from the data cannot
// inject markup.
#pragma once

#include <string>
#include <string_view>

#include "host/procedure/output/OutputRenderer.h"
#include "host/procedure/output/RenderedTable.h"

class HtmlRenderer final : public IOutputRenderer {
 public:
  void Render(const OutputDocument& document, std::ostream& out) const override;
};

// One table as an HTML fragment.
std::string RenderTableHtml(const RenderedTable& table);

// The text with & < > " ' replaced by character references.
std::string HtmlEscape(std::string_view text);
