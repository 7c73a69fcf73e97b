// The texts of a pivot table: cell contents, category and dimension labels,
// titles. One interface, one small class per kind:
//
//   BpString     a text key of the procedure with its arguments, translated by
//                the host's catalogue when the table is shown (or a verbatim
//                text that is never translated);
//   BpNumber     a number with its display format; renderings for machines
//                carry the full double, the system-missing value is empty;
//   BpVariable   a variable of the data set, shown by name or label;
//   BpDataValue  a data value, shown as the value or its value label.
//
// Texts are values: a table keeps its own copy of every text it is given
// (Replicate), so one text object may fill many cells.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/output/BpFormatSpec.h"
#include "host/procedure/data/OBS.h"
#include "host/procedure/output/TextCatalogue.h"
#include "host/procedure/output/TextFormat.h"

class VEXA_Variable;

// A text as shown: the display text, and for a number its value.
struct BpResolvedText {
  std::string fText;
  bool fbNumeric = false;
  double fValue = MCMV::gMissingValue;
};

class BpCellText {
 public:
  virtual ~BpCellText() = default;
  // A copy of this text.
  virtual std::unique_ptr<BpCellText> Replicate() const = 0;
  // The text in the user's words (through the catalogue, which may be null).
  virtual BpResolvedText Resolve(const ITextCatalogue* catalogue) const = 0;
};

// A key and its arguments: the catalogue's text for the key with the
// arguments put in (TextFormat.h). The arguments are data (names, values,
// numbers already formatted) and are never translated.
class BpString final : public BpCellText {
 public:
  BpString() = default;
  BpString(std::string_view key, std::vector<TextArgument> args = {}) : fKey(key), fvArgs(std::move(args)) {}
  BpString(const char* key) : fKey(key) {}
  BpString(const std::string& key) : fKey(key) {}

  // A text shown exactly as given: no translation, no placeholders.
  static BpString Verbatim(std::string_view text);

  const std::string& GetKey() const { return fKey; }
  bool IsVerbatim() const { return fbVerbatim; }
  // The user's text.
  std::string Text(const ITextCatalogue* catalogue) const;

  std::unique_ptr<BpCellText> Replicate() const override { return std::make_unique<BpString>(*this); }
  BpResolvedText Resolve(const ITextCatalogue* catalogue) const override { return {Text(catalogue)}; }

 private:
  std::string fKey;
  std::vector<TextArgument> fvArgs;
  bool fbVerbatim = false;
};

// A number and its display format.
class BpNumber final : public BpCellText {
 public:
  BpNumber(double value, BpFormatSpec format) : fValue(value), fFormat(std::move(format)) {}

  double GetValue() const { return fValue; }
  const BpFormatSpec& GetFormat() const { return fFormat; }

  std::unique_ptr<BpCellText> Replicate() const override { return std::make_unique<BpNumber>(*this); }
  BpResolvedText Resolve(const ITextCatalogue*) const override { return {fFormat.Format(fValue), true, fValue}; }

 private:
  double fValue;
  BpFormatSpec fFormat;
};

// What a variable or a data value shows.
enum class BpShow {
  Name,  // the variable's name, or the data value itself
  Label, // the label when there is one, else the name or value
  Both,  // "label (name)" or "label (value)" when there is a label
};

// A variable by name or label. The name and label are copied when the text
// is made, so the text does not depend on the variable's lifetime.
class BpVariable final : public BpCellText {
 public:
  explicit BpVariable(const VEXA_Variable& variable, BpShow show = BpShow::Label);
  BpVariable(std::string_view name, std::string_view label, BpShow show = BpShow::Label)
      : fName(name), fLabel(label), fShow(show) {}

  std::unique_ptr<BpCellText> Replicate() const override { return std::make_unique<BpVariable>(*this); }
  BpResolvedText Resolve(const ITextCatalogue*) const override;

 private:
  std::string fName;
  std::string fLabel;
  BpShow fShow;
};

// A data value, with the value label its variable gives it. Numbers read in
// their shortest exact form ("2", "2.5"); the system-missing value is empty.
class BpDataValue final : public BpCellText {
 public:
  // `variable` (may be null) supplies the value label.
  BpDataValue(const OBS& value, const VEXA_Variable* variable, BpShow show = BpShow::Label);
  BpDataValue(const OBS& value, std::string_view valueLabel, BpShow show = BpShow::Label)
      : fValue(value.ToString()), fLabel(valueLabel), fShow(show) {}

  std::unique_ptr<BpCellText> Replicate() const override { return std::make_unique<BpDataValue>(*this); }
  BpResolvedText Resolve(const ITextCatalogue*) const override;

 private:
  std::string fValue;
  std::string fLabel;
  BpShow fShow;
};

// A footnote: a keyed text with its arguments, shown under the table and
// referred to by a marker wherever it is attached.
class BpAnnotation {
 public:
  BpAnnotation(BpString text) : fText(std::move(text)) {}
  BpAnnotation(std::string_view key, std::vector<TextArgument> args = {}) : fText(key, std::move(args)) {}
  BpAnnotation(const char* key) : fText(key) {}
  BpAnnotation(const std::string& key) : fText(key) {}

  const BpString& GetText() const { return fText; }
  std::string Text(const ITextCatalogue* catalogue) const { return fText.Text(catalogue); }

 private:
  BpString fText;
};
