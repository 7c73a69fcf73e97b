/*
 * Builds one HTML page from the output document. The head always carries kStyle; only when the
 * document has a figure does the page also get the policy meta element, kFigureStyle, the inlined
 * Vega library and kFigureScript. Items are written in document order, and each live table is laid
 * out through LayOutTable with the document's catalogue and turned into a table element by
 * RenderTableHtml, whose HeaderHtml and BodyHtml build the head and body rows. Header cells group
 * columns by label node identity across levels, and body rows blank the stub labels that repeat
 * the row above. Every text from the data passes through HtmlEscape.
 */
#include "host/procedure/output/RenderHtml.h"

#include <algorithm>

#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/output/VegaScript.h"

namespace {

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.2em}h3,h4,h5,h6{font-size:1.05em}"
    "table{border-collapse:collapse;margin:.3em 0}"
    "caption{text-align:left;font-weight:bold;padding:.3em 0}"
    "th,td{border:1px solid #bbb;padding:.2em .5em;vertical-align:top}"
    "th{background:#f4f4f4;font-weight:normal}"
    "thead th{text-align:center}tbody th{text-align:left}"
    "td.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    // A footnote marker is raised by a shift, not by vertical-align, and adds no
    // height to its line: a marked cell is as tall as any other.
    "sup{font-size:.75em;line-height:0;position:relative;top:-.5em;vertical-align:baseline}"
    // A marker on a number hangs in a slot of the column's marker width, kept
    // empty on the column's other numbers, so that the digits stay aligned.
    "sup.mk{display:inline-block;text-align:left;padding-left:.15em}"
    ".split{margin:1em 0 0;font-style:italic}"
    ".footnote,.caption{margin:.1em 0;font-size:.9em}"
    ".message{padding:.3em .6em;margin:.6em 0;border-left:4px solid #888}"
    ".message.error{border-color:#c00;background:#fee}"
    ".message.warning{border-color:#c80;background:#fff6e0}"
    ".message.note{border-color:#06c;background:#eef5ff}";

// Only a page with figures carries these: without figures the page stays
// the plain, script-free one.
//
// The policy forbids every fetch (scripts, styles, images, fonts,
// connections, frames) but the page's own inline script and style; Vega
// compiles its expressions with Function(), hence 'unsafe-eval'. A figure is
// drawn whatever the data: the specification's texts are JSON strings.
constexpr std::string_view kFigurePolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'\">\n";

// Added to the page's style only when there are figures. A figure that kFigureScript marks failed
// shows the notice in place of the drawing, and the print rules keep tables and figures whole and
// keep each heading with what follows it.
constexpr std::string_view kFigureStyle =
    "figure.plot{margin:.6em 0 1.2em;padding:0}"
    "figure.plot .view{display:inline-block}"
    "figure.plot .view svg{max-width:100%;height:auto}"
    "figure.plot figcaption{font-size:.9em;margin:.2em 0;max-width:46em}"
    "figure.plot.failed .view::before{content:'The figure could not be drawn.';color:#c00}"
    "@media print{body{margin:0;color:#000}"
    "table,figure.plot{break-inside:avoid;page-break-inside:avoid}"
    "h1,h2,h3,h4,h5,h6{break-after:avoid;page-break-after:avoid}"
    ".message{background:none!important}}";

// Draws every figure of the page from its specification with Vega's SVG
// renderer; a figure that fails says so in its place and on the console.
constexpr std::string_view kFigureScript =
    "(function(){"
    "var figures=document.querySelectorAll('figure.plot');"
    "function fail(f,e){f.classList.add('failed');console.error('figure '+f.getAttribute('data-plot')+': '+e);}"
    "for(var i=0;i<figures.length;++i){(function(f){"
    "try{var spec=JSON.parse(f.querySelector('script.spec').textContent);"
    "new vega.View(vega.parse(spec),{renderer:'svg',container:f.querySelector('.view'),hover:false})"
    ".runAsync().catch(function(e){fail(f,e);});}"
    "catch(e){fail(f,e);}"
    "})(figures[i]);}"
    "})();";

// JSON text that is safe inside a <script> element: '<' only occurs in
// strings, where \u003c means the same.
std::string ScriptSafeJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Joins the markers of the footnote numbers with commas and no leading sign; empty notes give an
// empty string.
std::string MarkerText(const std::vector<int>& notes) {
  std::string out;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i > 0) out += ',';
    out += FootnoteMarker(notes[i]);
  }
  return out;
}

std::string Markers(const std::vector<int>& notes) {
  // A text without notes gets no empty superscript element.
  if (notes.empty()) return {};
  return "<sup>" + MarkerText(notes) + "</sup>";
}

// A numeric cell: the number, then its markers in a slot of `slot`
// characters (none when the column has no marked number).
std::string NumberCellHtml(const RenderedCell& cell, std::size_t slot) {
  // The slot width is in ch and comes from the byte length of the column's longest marker text;
  // for example, a longest marker text of three characters gives width:3ch on every number cell of
  // the column, marked or not.
  std::string out = "<td class=\"num\">" + HtmlEscape(cell.fText);
  if (slot > 0)
    out += "<sup class=\"mk\" style=\"width:" + std::to_string(slot) + "ch\">" + MarkerText(cell.fvNotes) + "</sup>";
  return out + "</td>";
}

std::string Span(const char* attribute, int n) {
  // Leaves the attribute out for a span of 1 or less, since 1 is the HTML default; Span("colspan",
  // 3) gives ' colspan="3"'.
  return n > 1 ? " " + std::string(attribute) + "=\"" + std::to_string(n) + "\"" : std::string();
}

const RenderedLabel* At(const RenderedTable& t, std::size_t c, int level) {
  // Returns the first label of column c whose level matches, searching every segment, or null when
  // the column has no label at that level.
  for (const auto& segment : t.fvColumns[c].fvSegments) {
    for (const RenderedLabel& l : segment) {
      if (l.fLevel == level) return &l;
    }
  }
  return nullptr;
}

bool SameUpTo(const RenderedTable& t, std::size_t a, std::size_t b, int level) {
  // Columns match at a level only when, at every level from the top down to it, both lack a label
  // or both labels are the same node; equal texts on different nodes do not match.
  for (int k = 0; k <= level; ++k) {
    const RenderedLabel* x = At(t, a, k);
    const RenderedLabel* y = At(t, b, k);
    if ((x == nullptr) != (y == nullptr) || (x != nullptr && x->fpNode != y->fpNode)) return false;
  }
  return true;
}

std::string HeaderHtml(const RenderedTable& t) {
  // At least one header row, so a table with stub headers but no column levels still gets a row
  // for them.
  const int levels = std::max(t.fNHeaderLevels, 1);
  const std::size_t nColumns = t.fvColumns.size();
  std::string out = "<thead>\n";
  // done[c][level]: the cell is already covered by a label from above.
  std::vector<std::vector<bool>> done(nColumns, std::vector<bool>(static_cast<std::size_t>(levels), false));
  for (int level = 0; level < levels; ++level) {
    out += "<tr>";
    if (level == 0) {
      for (const RenderedStubHeader& h : t.fvStubHeaders) {
        // Stub headers appear once, in the first row, spanning every header row.
        out += "<th" + Span("rowspan", levels) + Span("colspan", h.fSpan) + ">" + HtmlEscape(h.fText) + "</th>";
      }
    }
    std::size_t c = 0;
    while (c < nColumns) {
      // Skips cells already taken by a label that rose from a lower level in an earlier row.
      if (done[c][static_cast<std::size_t>(level)]) {
        ++c;
        continue;
      }
      // With no column levels, every data column gets an empty header cell beside the stub
      // headers.
      const RenderedLabel* l = t.fNHeaderLevels > 0 ? At(t, c, level) : nullptr;
      if (l == nullptr) {
        // A column label further down rises into the empty levels above it.
        int below = -1;
        // Finds the nearest lower level at which this column has a label.
        for (int k = level + 1; k < levels && below < 0; ++k) {
          if (At(t, c, k) != nullptr) below = k;
        }
        // The label may rise only when neither neighbouring column shares it, that is when it
        // would be a one-column cell; a shared label stays at its own level and this cell is left
        // empty. For example, with three levels and a column labelled only at level 2 and alone,
        // row 0 gets one cell with rowspan 3, and levels 0 to 2 of that column are marked done.
        const bool alone = below >= 0 && (c + 1 >= nColumns || !SameUpTo(t, c, c + 1, below)) &&
                           (c == 0 || !SameUpTo(t, c - 1, c, below));
        if (alone) {
          const RenderedLabel* m = At(t, c, below);
          out +=
              "<th" + Span("rowspan", below - level + 1) + ">" + HtmlEscape(m->fText) + Markers(m->fvNotes) + "</th>";
          for (int k = level; k <= below; ++k) done[c][static_cast<std::size_t>(k)] = true;
        } else {
          out += "<th></th>";
        }
        ++c;
        continue;
      }
      std::size_t last = c;
      while (last + 1 < nColumns && SameUpTo(t, c, last + 1, level)) ++last;
      out += "<th" + Span("colspan", static_cast<int>(last - c + 1)) + ">" + HtmlEscape(l->fText) +
             Markers(l->fvNotes) + "</th>";
      c = last + 1;
    }
    out += "</tr>\n";
  }
  return out + "</thead>\n";
}

std::string BodyHtml(const RenderedTable& t) {
  std::string out = "<tbody>\n";
  // The marker slot of each column: the longest marker text on its numbers.
  std::vector<std::size_t> slots(t.fvColumns.size(), 0);
  // Measures each column's marker slot from its number cells only; text cells carry their markers
  // inline after the text.
  for (const RenderedRow& row : t.fvRows) {
    // Cells beyond the column count get no slot and are written with slot 0.
    for (std::size_t c = 0; c < row.fvCells.size() && c < slots.size(); ++c) {
      const RenderedCell& cell = row.fvCells[c];
      if (cell.fKind == RenderedCell::Kind::Number) slots[c] = std::max(slots[c], MarkerText(cell.fvNotes).size());
    }
  }
  // Stub nodes of the previous row, one per stub column; all are null at first, so the first row
  // shows every label.
  std::vector<const void*> previous(static_cast<std::size_t>(t.fNStubColumns), nullptr);
  for (const RenderedRow& row : t.fvRows) {
    const std::vector<RenderedLabel> labels = row.fPath.Flat();
    std::vector<const void*> nodes(static_cast<std::size_t>(t.fNStubColumns), nullptr);
    for (const RenderedLabel& l : labels) {
      // A label spanning several stub columns puts its node in each of them, so spans are compared
      // column by column.
      for (int s = l.fLevel; s < l.fLevel + l.fSpan; ++s) nodes[static_cast<std::size_t>(s)] = l.fpNode;
    }
    int firstNew = 0;
    // firstNew is the first stub column whose node differs from the row above; for example, rows
    // (North, A) then (North, B) give firstNew 1 for the second row.
    while (firstNew < t.fNStubColumns &&
           nodes[static_cast<std::size_t>(firstNew)] == previous[static_cast<std::size_t>(firstNew)])
      ++firstNew;
    out += "<tr>";
    for (const RenderedLabel& l : labels) {
      out += "<th" + Span("colspan", l.fSpan) + ">";
      // A repeated label keeps its empty cell, so every row has the same number of header cells
      // and no rowspan is needed.
      if (l.fLevel >= firstNew) out += HtmlEscape(l.fText) + Markers(l.fvNotes);
      out += "</th>";
    }
    for (std::size_t c = 0; c < row.fvCells.size(); ++c) {
      const RenderedCell& cell = row.fvCells[c];
      if (cell.fKind == RenderedCell::Kind::Number) {
        out += NumberCellHtml(cell, c < slots.size() ? slots[c] : 0);
      } else {
        out += "<td>" + HtmlEscape(cell.fText) + Markers(cell.fvNotes) + "</td>";
      }
    }
    out += "</tr>\n";
    previous = std::move(nodes);
  }
  return out + "</tbody>\n";
}

} // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string RenderTableHtml(const RenderedTable& t) {
  std::string out = "<div class=\"table\" data-id=\"" + HtmlEscape(t.fId) + "\">\n";
  if (!t.fvSplit.empty()) {
    out += "<p class=\"split\">Split: ";
    for (std::size_t i = 0; i < t.fvSplit.size(); ++i) {
      if (i > 0) out += ", ";
      out += HtmlEscape(t.fvSplit[i].fVariable) + " = " + HtmlEscape(t.fvSplit[i].fValue);
    }
    out += "</p>\n";
  }
  out += "<table>\n<caption>" + HtmlEscape(t.fTitle) + Markers(t.fvTitleNotes) + "</caption>\n";
  // A minimum data column width becomes one col spanning all data columns, with that width in ch;
  // it follows a col covering the stub columns so that the widths fall on the data columns.
  if (t.fMinDataColumnWidth > 0 && !t.fvColumns.empty()) {
    out += "<colgroup>";
    if (t.fNStubColumns > 0) out += "<col" + Span("span", t.fNStubColumns) + ">";
    out += "<col" + Span("span", static_cast<int>(t.fvColumns.size())) +
           " style=\"width:" + std::to_string(t.fMinDataColumnWidth) + "ch\"></colgroup>\n";
  }
  const bool anyStubLabel = std::any_of(t.fvStubHeaders.begin(), t.fvStubHeaders.end(),
                                        [](const RenderedStubHeader& h) { return !h.fText.empty(); });
  // The head is written only when it has something to show: column levels, or at least one
  // non-empty stub header.
  if (t.fNHeaderLevels > 0 || anyStubLabel) out += HeaderHtml(t);
  out += BodyHtml(t);
  out += "</table>\n";
  for (const std::string& c : t.fvCaptions) out += "<p class=\"caption\">" + HtmlEscape(c) + "</p>\n";
  // Footnotes are listed by their 0-based index, which is the number that the cell and label
  // markers refer to.
  for (std::size_t i = 0; i < t.fvFootnotes.size(); ++i) {
    out += "<p class=\"footnote\"><sup>" + FootnoteMarker(static_cast<int>(i)) + "</sup> " +
           HtmlEscape(t.fvFootnotes[i]) + "</p>\n";
  }
  return out + "</div>\n";
}

std::string RenderFigureHtml(const OutputFigure& figure) {
  // The view div starts empty and is filled by kFigureScript. The specification sits in a JSON
  // data block that the browser does not execute, and the figure's kind in data-plot names the
  // figure in console errors.
  return "<figure class=\"plot\" data-plot=\"" + HtmlEscape(figure.fKind) + "\">\n<div class=\"view\"></div>\n" +
         "<script type=\"application/json\" class=\"spec\">" + ScriptSafeJson(figure.fSpec) + "</script>\n" +
         "<figcaption>" + HtmlEscape(figure.fCaption) + "</figcaption>\n</figure>\n";
}

void HtmlRenderer::Render(const OutputDocument& document, std::ostream& out) const {
  const ITextCatalogue* catalogue = document.GetCatalogue();
  // Decides once whether the page needs the policy, the figure style and the library.
  const bool figures = document.HasFigures();
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  if (figures) out << kFigurePolicy;
  out << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>korvel output</title>\n<style>" << kStyle;
  if (figures) out << kFigureStyle;
  out << "</style>\n</head>\n<body>\n";
  for (const OutputItem& item : document.GetItems()) {
    switch (item.fKind) {
      case OutputItemKind::Title: out << "<h1>" << HtmlEscape(item.fText.Text(catalogue)) << "</h1>\n"; break;
      case OutputItemKind::Heading: {
        // Depth 1 and below become h2, leaving h1 for titles; depth 3 gives h4, and depth 5 and
        // beyond give h6.
        const int h = std::clamp(item.fDepth + 1, 2, 6);
        out << "<h" << h << ">" << HtmlEscape(item.fText.Text(catalogue)) << "</h" << h << ">\n";
        break;
      }
      case OutputItemKind::Message:
        out << "<p class=\"message " << MessageLevelKey(item.fLevel) << "\"><strong>" << MessageLevelName(item.fLevel)
            << ":</strong> " << HtmlEscape(item.fMessage) << "</p>\n";
        break;
      case OutputItemKind::Table:
        // Tables are laid out at render time, so their texts are translated with the document's
        // catalogue; destroyed tables leave nothing.
        if (!item.fpTable->IsDestroyed()) out << RenderTableHtml(LayOutTable(*item.fpTable, catalogue));
        break;
      case OutputItemKind::Figure: out << RenderFigureHtml(item.fFigure); break;
    }
  }
  // The library once, then the script that draws the figures with it.
  if (figures) {
    // The library and the drawing script come after every figure element, so querySelectorAll in
    // kFigureScript finds all of them.
    out << "<script>/* Vega " << VegaScriptVersion() << ", BSD-3-Clause */\n" << VegaScript() << "\n</script>\n"
        << "<script>" << kFigureScript << "</script>\n";
  }
  out << "</body>\n</html>\n";
}
