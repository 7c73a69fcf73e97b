// One run of a procedure in the output: its title, the number formats of its
// tables, the split group whose tables it is making, its notes and the
// message stream its composite messages go to.
//
//   OutputDocument document(&dictionary);
//   BpProcedure procedure("Generalized Linear Models", document, messages);
//   procedure.SetSplit({{"region", "North"}});
//   BpPivotTable& t = procedure.PivotTable("GoodnessOfFit", "Goodness of Fit");
//
// The procedure must outlive the headings it makes; its tables belong to the
// document and outlive it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpFormatSpec.h"
#include "host/procedure/output/BpHeading.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/data/VEXA_Format.h"

// One entry of the procedure's notes: a label and its text.
struct BpNoteEntry {
  BpString fLabel;
  BpString fText;
};

class BpProcedure final : public BpHeading {
 public:
  // Shows the title (a key) in the document. `messages` receives the
  // composite messages (BpError); it is usually the run's message stream,
  // which passes them on to the document and the console.
  BpProcedure(std::string_view title, OutputDocument& document, IMessageSink& messages);

  const BpString& GetTitle() const { return fTitle; }
  OutputDocument& GetDocument() const { return *fpDocument; }
  IMessageSink& GetMessages() const { return fMessages; }
  const ITextCatalogue* GetCatalogue() const;
  // The user's text of a key with its arguments.
  std::string Text(const BpString& text) const { return text.Text(GetCatalogue()); }

  // ---- Number formats (decimals of the text and HTML renderings) ----
  static BpFormatSpec Count() { return {BpFormatKind::WholeOrFixed, 3}; } // 12, or 12.500 when weighted
  static BpFormatSpec Percent() { return {BpFormatKind::Percent, 1}; }    // 37.5%
  static BpFormatSpec Mean() { return {BpFormatKind::Fixed, 4}; }
  static BpFormatSpec StdDev() { return {BpFormatKind::Fixed, 4}; }
  static BpFormatSpec Sum() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec Coefficient() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec CoefficientSE() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec CoefficientVar() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec Correlation() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec Significance() { return {BpFormatKind::Significance, 3}; } // 0.042, <0.001
  static BpFormatSpec GeneralStat() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec SigDigit() { return {BpFormatKind::SignificantDigits, 3}; } // 0.05
  static BpFormatSpec Proportion() { return {BpFormatKind::Fixed, 3}; }
  static BpFormatSpec CountOrCoefficent() { return {BpFormatKind::WholeOrFixed, 3}; } // 1, 0.333
  // The print format of a variable: its decimals.
  static BpFormatSpec Variable(const VEXA_Format& format) { return {BpFormatKind::Fixed, format.fDecimals}; }

  // ---- Split layer ----
  // Tables made from now on carry these split values (empty: no split files).
  void SetSplit(std::vector<BpSplitValue> split) { fvSplit = std::move(split); }
  void ClearSplit() { fvSplit.clear(); }
  const std::vector<BpSplitValue>& GetSplit() const { return fvSplit; }

  // ---- Notes ----
  // Entries of the procedure's "Notes" table, which is made (where the
  // first notes are issued) by the first call; later calls add rows to it.
  void AddNotes(const std::vector<BpNoteEntry>& entries);
  // The same under a group label (entries of one group stay together).
  void AddNotesWithGroup(const BpString& group, const std::vector<BpNoteEntry>& entries);

 private:
  BpDimension& NotesDimension();

  BpString fTitle;
  IMessageSink& fMessages;
  std::vector<BpSplitValue> fvSplit;
  BpDimension* fpNotesDimension = nullptr;
  std::map<std::string, BpGroup*> fNotesGroups; // by key
};
