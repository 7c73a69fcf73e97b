/*
 * Renders each table as fixed-width text, and the document as items separated by blank lines.
 * TextTable::Render runs its steps in a fixed order: stub widths, data widths, header spans, then
 * header widths with wrapping, then composition; each step reads the widths that earlier steps set
 * in fvStub, fvData and fvMarks. Widths are display widths from TextDisplayWidth, columns are
 * joined by kGap blanks, and trailing blanks are trimmed from every line. Control characters in
 * data texts become blanks, so a text stays on its own line.
 */
#include "host/procedure/output/RenderText.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"

namespace {

constexpr int kGap = 2;          // blanks between columns
constexpr int kLabelWrapAt = 10; // a column label longer than this may wrap

enum class Align { Left, Right, Center };

// Every byte below 0x20, and DEL, becomes a blank, so newlines and tabs cannot break the column
// layout; bytes from 0x80 up are kept, leaving multi-byte characters intact.
std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

// "^a,b" for footnotes a and b; "" without footnotes.
std::string MarkerText(const std::vector<int>& notes) {
  std::string out;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out += i == 0 ? "^" : ",";
    out += FootnoteMarker(notes[i]);
  }
  return out;
}

std::string Marked(const std::string& text, const std::vector<int>& notes) { return Clean(text) + MarkerText(notes); }

std::string Pad(const std::string& text, int width, Align align) {
  // A text wider than the width comes back unpadded rather than cut.
  const int fill = std::max(0, width - TextDisplayWidth(text));
  switch (align) {
    case Align::Left: return text + std::string(static_cast<std::size_t>(fill), ' ');
    case Align::Right: return std::string(static_cast<std::size_t>(fill), ' ') + text;
    case Align::Center: {
      // An odd fill puts the extra blank on the right; fill 5 gives 2 blanks on the left and 3 on
      // the right.
      const int left = fill / 2;
      return std::string(static_cast<std::size_t>(left), ' ') + text +
             std::string(static_cast<std::size_t>(fill - left), ' ');
    }
  }
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  // Reading with >> drops runs of whitespace, so wrapped lines have single blanks between words.
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

int LongestWord(const std::string& text) {
  int longest = 0;
  for (const std::string& w : Words(text)) longest = std::max(longest, TextDisplayWidth(w));
  return longest;
}

// Greedy word wrap; a text that fits stays one line.
std::vector<std::string> Wrap(const std::string& text, int width) {
  if (TextDisplayWidth(text) <= width) return {text};
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& w : Words(text)) {
    // A word wider than the width is never split; it starts a new line and overflows it. For
    // example, "Std. Error of Mean" at width 10 gives "Std. Error" and "of Mean".
    if (!line.empty() && TextDisplayWidth(line) + 1 + TextDisplayWidth(w) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += line.empty() ? w : " " + w;
  }
  // A text made only of blanks still yields one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string TrimRight(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A label over a run of columns at one header level.
struct HeaderSpan {
  // The first and last column of the run, both inclusive; fvLines is filled by MeasureHeader.
  int fFirst;
  int fLast;
  std::string fText;
  std::vector<std::string> fvLines;
};

class TextTable {
 public:
  explicit TextTable(const RenderedTable& t) : fT(t) {}

  std::string Render() {
    MeasureStub();
    MeasureData();
    MakeHeaderSpans();
    MeasureHeader();
    return Compose();
  }

 private:
  int SpanWidth(const std::vector<int>& widths, int first, int count) const {
    // count columns have count-1 gaps between them; widths 5 and 7 give 5+2+7 = 14.
    int w = kGap * (count - 1);
    for (int i = first; i < first + count; ++i) w += widths[static_cast<std::size_t>(i)];
    return w;
  }

  // Widens the last of `count` columns until `need` fits across them.
  static void Fit(std::vector<int>& widths, int first, int count, int need) {
    int have = kGap * (count - 1);
    for (int i = first; i < first + count; ++i) have += widths[static_cast<std::size_t>(i)];
    // Only the shortfall is added, and only to the last column: widths 4 and 4 with need 15 have
    // 10, so the second column becomes 9.
    if (need > have) widths[static_cast<std::size_t>(first + count - 1)] += need - have;
  }

  void MeasureStub() {
    fvStub.assign(static_cast<std::size_t>(fT.fNStubColumns), 0);
    struct Wide {
      int fStart, fSpan, fNeed;
    };
    std::vector<Wide> wide;
    for (const RenderedRow& row : fT.fvRows) {
      for (const RenderedLabel& l : row.fPath.Flat()) {
        const int need = TextDisplayWidth(Marked(l.fText, l.fvNotes));
        // One-column labels set the width directly. Spanning labels and stub headers are fitted
        // afterwards, so they widen a column only by what the single labels leave short.
        if (l.fSpan == 1) {
          fvStub[static_cast<std::size_t>(l.fLevel)] = std::max(fvStub[static_cast<std::size_t>(l.fLevel)], need);
        } else {
          wide.push_back({l.fLevel, l.fSpan, need});
        }
      }
    }
    for (const RenderedStubHeader& h : fT.fvStubHeaders) {
      wide.push_back({h.fStart, h.fSpan, TextDisplayWidth(Clean(h.fText))});
    }
    for (const Wide& w : wide) Fit(fvStub, w.fStart, w.fSpan, w.fNeed);
  }

  // A number's markers hang to the right of a right-aligned number, so the
  // digits of a column stay aligned: the column keeps room for the widest
  // markers of its numbers.
  void MeasureData() {
    fvData.assign(fT.fvColumns.size(), fT.fMinDataColumnWidth);
    fvMarks.assign(fT.fvColumns.size(), 0);
    std::vector<int> numbers(fT.fvColumns.size(), 0);
    for (const RenderedRow& row : fT.fvRows) {
      for (std::size_t c = 0; c < row.fvCells.size(); ++c) {
        const RenderedCell& cell = row.fvCells[c];
        if (cell.fKind == RenderedCell::Kind::Number) {
          numbers[c] = std::max(numbers[c], TextDisplayWidth(cell.fText));
          fvMarks[c] = std::max(fvMarks[c], TextDisplayWidth(MarkerText(cell.fvNotes)));
        } else {
          fvData[c] = std::max(fvData[c], TextDisplayWidth(Marked(cell.fText, cell.fvNotes)));
        }
      }
    }
    // A column is as wide as its widest text cell or as its widest number plus its widest markers,
    // whichever is more; numbers up to 6 wide with markers up to 2 give 8.
    for (std::size_t c = 0; c < fvData.size(); ++c) fvData[c] = std::max(fvData[c], numbers[c] + fvMarks[c]);
  }

  std::string CellText(const RenderedCell& cell, std::size_t c) const {
    if (cell.fKind != RenderedCell::Kind::Number) return Pad(Marked(cell.fText, cell.fvNotes), fvData[c], Align::Left);
    // The number is right-aligned in the width left of the marker slot and its markers are
    // left-aligned in the slot, so unmarked numbers end at the same place as marked ones.
    return Pad(Clean(cell.fText), fvData[c] - fvMarks[c], Align::Right) +
           Pad(MarkerText(cell.fvNotes), fvMarks[c], Align::Left);
  }

  // The label of column c at a level, or null.
  const RenderedLabel* At(std::size_t c, int level) const {
    for (const auto& segment : fT.fvColumns[c].fvSegments) {
      for (const RenderedLabel& l : segment) {
        if (l.fLevel == level) return &l;
      }
    }
    return nullptr;
  }

  // Two columns belong to one span at a level when they share the label
  // there and every label above it.
  bool SameUpTo(std::size_t a, std::size_t b, int level) const {
    for (int k = 0; k <= level; ++k) {
      const RenderedLabel* x = At(a, k);
      const RenderedLabel* y = At(b, k);
      if ((x == nullptr) != (y == nullptr) || (x != nullptr && x->fpNode != y->fpNode)) return false;
    }
    return true;
  }

  void MakeHeaderSpans() {
    fvSpans.assign(static_cast<std::size_t>(fT.fNHeaderLevels), {});
    for (int level = 0; level < fT.fNHeaderLevels; ++level) {
      std::size_t c = 0;
      while (c < fT.fvColumns.size()) {
        // A column without a label at this level belongs to no span there.
        const RenderedLabel* l = At(c, level);
        if (l == nullptr) {
          ++c;
          continue;
        }
        std::size_t last = c;
        while (last + 1 < fT.fvColumns.size() && SameUpTo(c, last + 1, level)) ++last;
        fvSpans[static_cast<std::size_t>(level)].push_back(
            HeaderSpan{static_cast<int>(c), static_cast<int>(last), Marked(l->fText, l->fvNotes), {}});
        c = last + 1;
      }
    }
  }

  void MeasureHeader() {
    // From the bottom level up: a column's own label may wrap once it is
    // longer than kLabelWrapAt; a label over several columns wraps to them.
    for (int level = fT.fNHeaderLevels - 1; level >= 0; --level) {
      auto& spans = fvSpans[static_cast<std::size_t>(level)];
      for (const HeaderSpan& s : spans) {
        if (s.fFirst != s.fLast) continue;
        // A one-column label asks for at least its longest word, and otherwise for at most
        // kLabelWrapAt: "Significance" (12) gets 12, "Std. Error" (10) gets 10 and stays on one
        // line, and "95% Wald Confidence Interval" (28) gets 10 and wraps.
        const int need = std::max(LongestWord(s.fText), std::min(TextDisplayWidth(s.fText), kLabelWrapAt));
        fvData[static_cast<std::size_t>(s.fFirst)] = std::max(fvData[static_cast<std::size_t>(s.fFirst)], need);
      }
      for (const HeaderSpan& s : spans) {
        // A spanning label needs room only for its longest word; it wraps across the span's
        // combined width later.
        if (s.fFirst != s.fLast) Fit(fvData, s.fFirst, s.fLast - s.fFirst + 1, LongestWord(s.fText));
      }
    }
    // Lines are wrapped only after every level is measured, because a span fitted at a higher
    // level can still widen the columns under lower labels.
    for (auto& spans : fvSpans) {
      for (HeaderSpan& s : spans) s.fvLines = Wrap(s.fText, SpanWidth(fvData, s.fFirst, s.fLast - s.fFirst + 1));
    }
  }

  // The stub part of a header line: the row dimensions' labels on the last
  // header line, blanks otherwise.
  std::vector<std::string> StubHeader(bool withLabels) const {
    std::vector<std::string> parts;
    int s = 0;
    for (const RenderedStubHeader& h : fT.fvStubHeaders) {
      // Stub columns before a stub header's start are filled with blanks of their width.
      for (; s < h.fStart; ++s)
        parts.push_back(std::string(static_cast<std::size_t>(fvStub[static_cast<std::size_t>(s)]), ' '));
      parts.push_back(
          Pad(withLabels ? Clean(h.fText) : std::string(), SpanWidth(fvStub, h.fStart, h.fSpan), Align::Left));
      s = h.fStart + h.fSpan;
    }
    return parts;
  }

  static std::string Join(const std::vector<std::string>& parts) {
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) line += std::string(kGap, ' ');
      line += parts[i];
    }
    return TrimRight(line);
  }

  std::vector<std::string> HeaderLines() const {
    std::vector<std::string> lines;
    const bool anyStubLabel = std::any_of(fT.fvStubHeaders.begin(), fT.fvStubHeaders.end(),
                                          [](const RenderedStubHeader& h) { return !h.fText.empty(); });
    // Without column levels the header is one line of stub labels, or nothing when every stub
    // label is empty.
    if (fT.fNHeaderLevels == 0) {
      if (anyStubLabel) lines.push_back(Join(StubHeader(true)));
      return lines;
    }
    for (int level = 0; level < fT.fNHeaderLevels; ++level) {
      const auto& spans = fvSpans[static_cast<std::size_t>(level)];
      std::size_t height = 0;
      // A level is as tall as its most wrapped label.
      for (const HeaderSpan& s : spans) height = std::max(height, s.fvLines.size());
      const bool lastLevel = level + 1 == fT.fNHeaderLevels;
      for (std::size_t i = 0; i < height; ++i) {
        // Stub labels go only on the very last line of the last level, beside the bottom column
        // labels.
        std::vector<std::string> parts = StubHeader(lastLevel && i + 1 == height);
        AppendSpans(parts, spans, [&](const HeaderSpan& s, int width) {
          const std::size_t blank = height - s.fvLines.size(); // labels sit on the level's last lines
          const std::string text = i >= blank ? s.fvLines[i - blank] : std::string();
          // Spanning labels are centred over their span, and labels over text columns are
          // left-aligned.
          if (s.fFirst != s.fLast) return Pad(text, width, Align::Center);
          const auto c = static_cast<std::size_t>(s.fFirst);
          if (!fT.fvNumericColumns[c]) return Pad(text, width, Align::Left);
          // Over numbers the label ends where their digits end.
          const int marks = TextDisplayWidth(text) <= width - fvMarks[c] ? fvMarks[c] : 0;
          return Pad(text, width - marks, Align::Right) + std::string(static_cast<std::size_t>(marks), ' ');
        });
        lines.push_back(Join(parts));
      }
      if (!lastLevel) {
        // Under every level but the last, a dashed rule spans each label's columns, with blanks
        // under the stub and under columns without a label at that level.
        std::vector<std::string> parts = StubHeader(false);
        AppendSpans(parts, spans,
                    [](const HeaderSpan&, int width) { return std::string(static_cast<std::size_t>(width), '-'); });
        lines.push_back(Join(parts));
      }
    }
    return lines;
  }

  template <class Fill>
  void AppendSpans(std::vector<std::string>& parts, const std::vector<HeaderSpan>& spans, Fill fill) const {
    std::size_t c = 0;
    for (const HeaderSpan& s : spans) {
      // Columns left of the span that have no label at this level get blanks of their width.
      for (; c < static_cast<std::size_t>(s.fFirst); ++c)
        parts.push_back(std::string(static_cast<std::size_t>(fvData[c]), ' '));
      parts.push_back(fill(s, SpanWidth(fvData, s.fFirst, s.fLast - s.fFirst + 1)));
      c = static_cast<std::size_t>(s.fLast) + 1;
    }
    // Columns after the last span are filled the same way.
    for (; c < fvData.size(); ++c) parts.push_back(std::string(static_cast<std::size_t>(fvData[c]), ' '));
  }

  std::vector<std::string> RowLines() const {
    std::vector<std::string> lines;
    // Stub nodes of the previous row; all are null at first, so the first row prints every label.
    std::vector<const void*> previous(static_cast<std::size_t>(fT.fNStubColumns), nullptr);
    for (const RenderedRow& row : fT.fvRows) {
      const std::vector<RenderedLabel> labels = row.fPath.Flat();
      std::vector<const void*> nodes(static_cast<std::size_t>(fT.fNStubColumns), nullptr);
      for (const RenderedLabel& l : labels) {
        for (int s = l.fLevel; s < l.fLevel + l.fSpan; ++s) nodes[static_cast<std::size_t>(s)] = l.fpNode;
      }
      // Labels repeat the row above up to the first stub column that differs.
      int firstNew = 0;
      // For example, rows (North, A) then (North, B) give the second row firstNew 1, so North is
      // left blank there; node identity, not text, decides.
      while (firstNew < fT.fNStubColumns &&
             nodes[static_cast<std::size_t>(firstNew)] == previous[static_cast<std::size_t>(firstNew)])
        ++firstNew;
      std::vector<std::string> parts;
      for (const RenderedLabel& l : labels) {
        const std::string text = l.fLevel >= firstNew ? Marked(l.fText, l.fvNotes) : std::string();
        // A blanked label still takes its padded width, so the later columns stay in place.
        parts.push_back(Pad(text, SpanWidth(fvStub, l.fLevel, l.fSpan), Align::Left));
      }
      for (std::size_t c = 0; c < row.fvCells.size(); ++c) parts.push_back(CellText(row.fvCells[c], c));
      lines.push_back(Join(parts));
      previous = std::move(nodes);
    }
    return lines;
  }

  std::string Compose() const {
    const int columns = fT.fNStubColumns + static_cast<int>(fvData.size());
    // The table width is the sum of all stub and data widths plus kGap between each pair, and at
    // least 1; widths 8, 6 and 6 give 8+2+6+2+6 = 24, which the = and - rules then use.
    int width = columns > 0 ? kGap * (columns - 1) : 0;
    for (int w : fvStub) width += w;
    for (int w : fvData) width += w;
    width = std::max(width, 1);

    std::string out;
    auto line = [&out](const std::string& text) { out += TrimRight(text) + "\n"; };
    if (!fT.fvSplit.empty()) {
      std::string split = "Split:";
      for (std::size_t i = 0; i < fT.fvSplit.size(); ++i) {
        split += (i == 0 ? " " : ", ") + Clean(fT.fvSplit[i].fVariable) + " = " + Clean(fT.fvSplit[i].fValue);
      }
      line(split);
    }
    line(Marked(fT.fTitle, fT.fvTitleNotes));
    line(std::string(static_cast<std::size_t>(width), '='));
    const std::vector<std::string> header = HeaderLines();
    for (const std::string& h : header) line(h);
    // The rule between header and rows appears only when there is a header.
    if (!header.empty()) line(std::string(static_cast<std::size_t>(width), '-'));
    for (const std::string& r : RowLines()) line(r);
    line(std::string(static_cast<std::size_t>(width), '='));
    for (const std::string& c : fT.fvCaptions) line(Clean(c));
    for (std::size_t i = 0; i < fT.fvFootnotes.size(); ++i) {
      // Footnotes are marked by their 0-based index, the number that the ^ markers on labels and
      // cells refer to.
      line(FootnoteMarker(static_cast<int>(i)) + ". " + Clean(fT.fvFootnotes[i]));
    }
    return out;
  }

  const RenderedTable& fT;
  std::vector<int> fvStub;
  std::vector<int> fvData;
  std::vector<int> fvMarks; // room kept right of the numbers for their markers
  std::vector<std::vector<HeaderSpan>> fvSpans;
};

} // namespace

std::string RenderTableText(const RenderedTable& table) { return TextTable(table).Render(); }

void TextRenderer::Render(const OutputDocument& document, std::ostream& out) const {
  const ITextCatalogue* catalogue = document.GetCatalogue();
  bool first = true;
  for (const OutputItem& item : document.GetItems()) {
    // Skipped items do not count as printed, so no blank line comes before the first printed item.
    if (item.fKind == OutputItemKind::Table && item.fpTable->IsDestroyed()) continue;
    // Figures are drawn in the HTML rendering only.
    if (item.fKind == OutputItemKind::Figure) continue;
    if (!first) out << '\n';
    first = false;
    switch (item.fKind) {
      case OutputItemKind::Title:
      // Titles and headings print alike, with no sign of their depth.
      case OutputItemKind::Heading: out << TrimRight(Clean(item.fText.Text(catalogue))) << '\n'; break;
      case OutputItemKind::Message: out << MessageLevelName(item.fLevel) << ": " << item.fMessage << '\n'; break;
      case OutputItemKind::Table: out << RenderTableText(LayOutTable(*item.fpTable, catalogue)); break;
      case OutputItemKind::Figure: break;
    }
  }
}
