// The output document of a run: procedure titles, headings, pivot tables and
// messages in the order they were issued. It is the host's viewer: tables
// are owned here (a table outlives the procedure that made it), messages
// arrive through the message-sink interface, and the renderers
// (OutputRenderer.h) write the whole document as text, HTML or JSON. Texts
// stay keys until they are shown; the document's catalogue translates them.
// Figures (a plotting specification with its caption) are placed after the
// table they belong to; only the HTML rendering draws them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpCellText.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

enum class OutputItemKind {
  Title,   // a procedure's title (one per command run)
  Heading, // a heading in the procedure's outline
  Table,   // a pivot table
  Message, // an error, warning or note
  Figure,  // a figure drawn from a plotting specification (HTML only)
};

// A figure: what it shows (its kind, e.g. "residuals"), the Vega
// specification that draws it (JSON text, data inline) and the caption that
// says what is drawn and from how many cases.
struct OutputFigure {
  std::string fKind;
  std::string fSpec;
  std::string fCaption;
};

struct OutputItem {
  OutputItemKind fKind = OutputItemKind::Message;
  MessageLevel fLevel = MessageLevel::Note; // messages
  std::string fMessage;                     // messages: the finished text
  BpString fText;                           // titles and headings
  int fDepth = 0;                           // headings: 1 directly under the procedure
  std::unique_ptr<BpPivotTable> fpTable;    // tables
  OutputFigure fFigure;                     // figures
};

class OutputDocument final : public IMessageSink {
 public:
  // `catalogue` (not owned, may be null) translates the texts when shown.
  explicit OutputDocument(const ITextCatalogue* catalogue = nullptr) : fpCatalogue(catalogue) {}
  OutputDocument(const OutputDocument&) = delete;
  OutputDocument& operator=(const OutputDocument&) = delete;

  const ITextCatalogue* GetCatalogue() const { return fpCatalogue; }

  // A message, placed after everything issued before it.
  void Message(MessageLevel level, std::string_view text) override;
  void AddTitle(const BpString& title);
  void AddHeading(const BpString& text, int depth);
  // Takes the table; the reference stays valid as long as the document.
  BpPivotTable& AddTable(std::unique_ptr<BpPivotTable> table);

  // A figure right after `table` and the figures already placed after it;
  // at the end when `table` is null or not in the document.
  void AddFigure(OutputFigure figure, const BpPivotTable* table);
  bool HasFigures() const;

  const std::vector<OutputItem>& GetItems() const { return fvItems; }

 private:
  const ITextCatalogue* fpCatalogue;
  std::vector<OutputItem> fvItems;
};
