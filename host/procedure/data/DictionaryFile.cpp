/*
 * Reads a JSON data dictionary, checks it, and uses it on both sides of reading a CSV file; it
 * also writes a data set's dictionary back as JSON. ParseDictionaryText parses through
 * LocatingJsonParser, which records faults instead of throwing. It checks the top-level shape and
 * has VariableSpecReader turn each entry into a DictionaryVariableSpec, refusing names that repeat
 * in any letter case. Before the data are read, DeclareColumns matches the specs to header columns
 * by upper-case name to fix their types. Afterwards, ApplyDictionary has VariableSpecApplier check
 * each spec against the variable the data produced and set its format, labels, missing values and
 * measure. DictionaryJson writes the same keys that the reader accepts.
 */
#include "host/procedure/data/DictionaryFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "host/procedure/data/FastNumber.h"
#include "host/procedure/data/FileBytes.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/data/Utf8Check.h"

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// The bound applied when "width" is read. For a numeric variable, the format check in ApplyFormat
// narrows it further to 1 to 40.
constexpr int kMaxStringWidth = 32767;
// Used as the default ends of a missing-value range whose "low" or "high" is absent.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Text from the file quoted in a message (a key, a name, what the parser
// last read) may hold bytes that are not UTF-8 or control characters such as
// a line break; a message must be valid text on one line, so those become
// \xNN.
std::string Printable(std::string_view text) {
  // Splits the text at each byte FindInvalidUtf8 reports and escapes just that byte. The valid run
  // before it is copied with control bytes escaped. For example, "a", LF, "b" becomes a\x0Ab, and
  // a lone 0xFF byte becomes \xFF.
  std::string out;
  const auto escape = [&out](char c) {
    out += fmt::format("\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
  };
  const auto appendValid = [&](std::string_view valid) {
    for (const char c : valid) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        escape(c);
      } else {
        out += c;
      }
    }
  };
  // Each pass consumes the text up to and including one bad byte, so the loop ends once the
  // remainder is valid.
  for (;;) {
    const std::size_t bad = FindInvalidUtf8(text);
    if (bad == std::string_view::npos) break;
    appendValid(text.substr(0, bad));
    escape(text[bad]);
    text.remove_prefix(bad + 1);
  }
  appendValid(text);
  return out;
}

// Names the kind of a JSON value for messages; any kind not tested above is reported as an object.
std::string KindName(const json& value) {
  if (value.is_string()) return "a string";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "true or false";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

// Reads one variable's entry; the first fault goes to `error` (without the
// "file, variable" prefix, which the caller adds).
class VariableSpecReader {
 public:
  bool Read(const json& entry, DictionaryVariableSpec& spec, std::string& error);

 private:
  bool ReadType(const json& v, DictionaryVariableSpec& spec, std::string& error);
  bool ReadWhole(const json& v, std::string_view key, int low, int high, std::optional<int>& out, std::string& error);
  bool ReadValueLabels(const json& v, DictionaryVariableSpec& spec, std::string& error);
  bool ReadMissing(const json& v, DictionaryVariableSpec& spec, std::string& error);
  bool ReadRange(const json& v, DictionaryVariableSpec& spec, std::string& error);
  bool ReadMeasure(const json& v, DictionaryVariableSpec& spec, std::string& error);
};

// A default nlohmann::json object keeps its keys sorted, so keys are visited in alphabetical
// order. With several faulty keys, the one reported is the alphabetically first.
bool VariableSpecReader::Read(const json& entry, DictionaryVariableSpec& spec, std::string& error) {
  for (const auto& [key, value] : entry.items()) {
    bool ok = true;
    if (key == "name") {
      // ParseDictionaryText reads and checks "name" before calling Read, so it is skipped here.
      continue; // read by the caller
    } else if (key == "type") {
      ok = ReadType(value, spec, error);
    } else if (key == "width") {
      ok = ReadWhole(value, "width", 1, kMaxStringWidth, spec.fWidth, error);
    } else if (key == "decimals") {
      ok = ReadWhole(value, "decimals", 0, 16, spec.fDecimals, error);
    } else if (key == "label") {
      if (!value.is_string()) {
        error = fmt::format("\"label\" must be a string, not {}", KindName(value));
        return false;
      }
      spec.fLabel = value.get<std::string>();
    } else if (key == "value_labels") {
      ok = ReadValueLabels(value, spec, error);
    } else if (key == "missing") {
      ok = ReadMissing(value, spec, error);
    } else if (key == "measure") {
      ok = ReadMeasure(value, spec, error);
    } else {
      error = fmt::format("unknown key \"{}\" (the keys are name, type, width, decimals, label, value_labels, "
                          "missing and measure)",
                          Printable(key));
      return false;
    }
    // Stops at the first failing key, so `error` holds exactly one fault.
    if (!ok) return false;
  }
  return true;
}

bool VariableSpecReader::ReadType(const json& v, DictionaryVariableSpec& spec, std::string& error) {
  // The match is exact and case-sensitive: "Numeric" or a number fails. The message quotes
  // v.dump(), so a string shows with its quotes.
  if (v.is_string() && v.get<std::string>() == "numeric") {
    spec.fType = VEXA_VarType::Numeric;
  } else if (v.is_string() && v.get<std::string>() == "string") {
    spec.fType = VEXA_VarType::String;
  } else {
    error = fmt::format("\"type\" must be \"numeric\" or \"string\", not {}", v.dump());
    return false;
  }
  return true;
}

bool VariableSpecReader::ReadWhole(const json& v, std::string_view key, int low, int high, std::optional<int>& out,
                                   std::string& error) {
  // Only an integral JSON number passes: 8.0 is parsed as a float and is refused like "8". For
  // "width", 0 fails the low bound of 1; for "decimals", 17 fails the high bound of 16.
  const bool whole = v.is_number_integer();
  const long long n = whole ? v.get<long long>() : 0;
  if (!whole || n < low || n > high) {
    error = fmt::format("\"{}\" must be a whole number from {} to {}, not {}", key, low, high, v.dump());
    return false;
  }
  // n lies within [low, high], both ints, so it fits an int.
  out = static_cast<int>(n);
  return true;
}

bool VariableSpecReader::ReadValueLabels(const json& v, DictionaryVariableSpec& spec, std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("\"value_labels\" must be an object of value-label pairs, not {}", KindName(v));
    return false;
  }
  // Value texts are kept as strings here, because whether they must be numbers depends on the
  // variable's type, known only in ApplyValueLabels. They come in sorted key order, so "10" comes
  // before "2".
  for (const auto& [value, label] : v.items()) {
    if (!label.is_string()) {
      error = fmt::format("the label of value \"{}\" must be a string, not {}", value, KindName(label));
      return false;
    }
    spec.fvValueLabels.emplace_back(value, label.get<std::string>());
  }
  return true;
}

bool VariableSpecReader::ReadMissing(const json& v, DictionaryVariableSpec& spec, std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("\"missing\" must be an object with \"values\" and/or \"range\", not {}", KindName(v));
    return false;
  }
  for (const auto& [key, value] : v.items()) {
    if (key == "values") {
      if (!value.is_array()) {
        error = fmt::format("\"missing\" \"values\" must be an array, not {}", KindName(value));
        return false;
      }
      // A value's type is not checked against the variable here; ApplyMissing refuses a mismatch
      // once the variable is known.
      for (const json& m : value) {
        if (m.is_number()) {
          // A JSON integer is also a number and is stored as a double.
          spec.fvMissingValues.push_back(OBS::Numeric(m.get<double>()));
        } else if (m.is_string()) {
          spec.fvMissingValues.push_back(OBS::String(m.get<std::string>()));
        } else {
          error = fmt::format("a missing value must be a number or a string, not {}", KindName(m));
          return false;
        }
      }
    } else if (key == "range") {
      if (!ReadRange(value, spec, error)) return false;
    } else {
      error = fmt::format("unknown key \"{}\" in \"missing\" (the keys are values and range)", Printable(key));
      return false;
    }
  }
  return true;
}

bool VariableSpecReader::ReadRange(const json& v, DictionaryVariableSpec& spec, std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("the missing-value \"range\" must be an object with \"low\" and/or \"high\", not {}",
                        KindName(v));
    return false;
  }
  // An absent end stays infinite, so {"low": 5} marks 5 and everything above it.
  double low = -kInfinity, high = kInfinity;
  bool any = false;
  for (const auto& [key, value] : v.items()) {
    if (key != "low" && key != "high") {
      error = fmt::format("unknown key \"{}\" in the missing-value \"range\" (the keys are low and high)",
                          Printable(key));
      return false;
    }
    if (!value.is_number()) {
      error = fmt::format("the missing-value range's \"{}\" must be a number, not {}", key, KindName(value));
      return false;
    }
    (key == "low" ? low : high) = value.get<double>();
    any = true;
  }
  // An empty object {} is refused rather than meaning the whole line.
  if (!any) {
    error = "the missing-value \"range\" needs \"low\", \"high\" or both";
    return false;
  }
  // Equal ends pass: {"low": 3, "high": 3} marks the single value 3.
  if (low > high) {
    error = fmt::format("the missing-value range's low end {} is above its high end {}", NumberText(low),
                        NumberText(high));
    return false;
  }
  // Both ends are stored even when one is infinite, and the flag tells ApplyMissing that a range
  // was given.
  spec.fbMissingRange = true;
  spec.fMissingLow = low;
  spec.fMissingHigh = high;
  return true;
}

bool VariableSpecReader::ReadMeasure(const json& v, DictionaryVariableSpec& spec, std::string& error) {
  // A non-string becomes an empty word, which matches no level, so it reaches the error and is
  // quoted as dumped.
  const std::string word = v.is_string() ? v.get<std::string>() : std::string();
  if (word == "nominal") {
    spec.fMeasure = VEXA_MeasurementLevel::Nominal;
  } else if (word == "ordinal") {
    spec.fMeasure = VEXA_MeasurementLevel::Ordinal;
  } else if (word == "scale") {
    spec.fMeasure = VEXA_MeasurementLevel::Scale;
  } else {
    error = fmt::format("\"measure\" must be \"nominal\", \"ordinal\" or \"scale\", not {}", v.dump());
    return false;
  }
  return true;
}

// The "file, variable" prefix that callers put before the messages of VariableSpecReader and
// VariableSpecApplier.
std::string Where(const std::string& path, std::string_view variable) {
  return fmt::format("{}, variable {}", path, Printable(variable));
}

// Checks one variable's entry against the variable the data gave it and
// applies it; the first fault goes to `error` (without the prefix).
class VariableSpecApplier {
 public:
  VariableSpecApplier(const DictionaryVariableSpec& spec, VEXA_Variable& variable)
      : fSpec(spec), fVariable(variable) {}
  bool Apply(std::string& error);

 private:
  bool ApplyFormat(std::string& error);
  bool ApplyValueLabels(std::string& error);
  bool ApplyMissing(std::string& error);
  // Compares byte lengths. With string width 3, "abc" fits and "abcd" does not. A numeric variable
  // has no width limit here.
  bool FitsWidth(const std::string& value) const {
    return fVariable.IsNumeric() || value.size() <= static_cast<std::size_t>(fVariable.GetStringWidth());
  }
  std::string TypeName() const { return fVariable.IsNumeric() ? "a numeric variable" : "a string variable"; }

  const DictionaryVariableSpec& fSpec;
  VEXA_Variable& fVariable;
};

// Steps run in order and stop at the first fault. Changes made by an earlier step, such as a
// format already set, stay on the variable.
bool VariableSpecApplier::Apply(std::string& error) {
  if (!ApplyFormat(error) || !ApplyValueLabels(error) || !ApplyMissing(error)) return false;
  if (fSpec.fMeasure) {
    // A string variable may be nominal or ordinal but not scale.
    if (*fSpec.fMeasure == VEXA_MeasurementLevel::Scale && !fVariable.IsNumeric()) {
      error = "\"measure\" is \"scale\", but the variable is a string variable (nominal or ordinal only)";
      return false;
    }
    fVariable.SetMeasurementLevel(*fSpec.fMeasure);
  }
  if (fSpec.fLabel) fVariable.SetLabel(*fSpec.fLabel);
  return true;
}

bool VariableSpecApplier::ApplyFormat(std::string& error) {
  if (!fVariable.IsNumeric()) {
    // The width of a string variable was fixed when the data were read.
    if (fSpec.fDecimals) {
      error = "\"decimals\" is given, but the variable is a string variable";
      return false;
    }
    return true;
  }
  // With neither key given, the format inferred from the data is kept.
  if (!fSpec.fWidth && !fSpec.fDecimals) return true;
  // What is not given comes from the format inferred from the data, adjusted
  // so that the pair stays a valid format.
  const VEXA_Format current = fVariable.GetFormat();
  int width = fSpec.fWidth.value_or(current.fWidth);
  int decimals = fSpec.fDecimals.value_or(current.fDecimals);
  // Worked through: with an inferred F3.0 and only "decimals": 4, width becomes max(3, 4+2) = 6,
  // giving F6.4; the width is capped at 40. With an inferred F8.2 and only "decimals": 5, width
  // stays 8, giving F8.5.
  if (!fSpec.fWidth) width = std::min(40, std::max(width, decimals + 2));
  // With an inferred F8.6 and only "width": 4, decimals drops to min(6, 3) = 3, giving F4.3. When
  // both keys are given nothing is adjusted, and IsValid may refuse the pair.
  if (!fSpec.fDecimals) decimals = std::min(decimals, width - 1);
  const VEXA_Format format{VEXA_FormatType::F, width, decimals};
  if (!format.IsValid()) {
    error = fmt::format("width {} with {} decimals is not a numeric format (width 1 to 40, decimals 0 to 16 and "
                        "less than the width)",
                        width, decimals);
    return false;
  }
  fVariable.SetFormat(format);
  // The print and write formats are set alike.
  fVariable.SetWriteFormat(format);
  return true;
}

bool VariableSpecApplier::ApplyValueLabels(std::string& error) {
  // With no value labels given, the variable's existing labels are left as they are.
  if (fSpec.fvValueLabels.empty()) return true;
  VEXA_ValueLabelMap labels;
  for (const auto& [text, label] : fSpec.fvValueLabels) {
    if (fVariable.IsNumeric()) {
      double value = 0.0;
      // Only a text that ParseNumberText reads wholly as a number passes: "1" does, "abc" does
      // not.
      if (ParseNumberText(text, value) != NumberTextKind::Number) {
        error = fmt::format("the value label key \"{}\" is not a number, but the variable is numeric", text);
        return false;
      }
      labels.AddPair(OBS::Numeric(value), label);
    } else {
      if (!FitsWidth(text)) {
        error = fmt::format("the value label key \"{}\" is longer than the variable's width {}", text,
                            fVariable.GetStringWidth());
        return false;
      }
      labels.AddPair(OBS::String(text), label);
    }
  }
  // Even keys that passed each check above can be refused as a whole by the variable.
  if (!fVariable.SetValueLabels(labels)) {
    error = "the value labels do not fit the variable";
    return false;
  }
  return true;
}

bool VariableSpecApplier::ApplyMissing(std::string& error) {
  // With nothing given, the variable's existing missing values are left as they are.
  if (fSpec.fvMissingValues.empty() && !fSpec.fbMissingRange) return true;
  VEXA_MissingValues missing;
  for (const OBS& value : fSpec.fvMissingValues) {
    // Equality means a mismatch: a string value for a numeric variable, or a number for a string
    // variable.
    if (value.IsString() == fVariable.IsNumeric()) {
      error = value.IsString()
                  ? fmt::format("the missing value \"{}\" is a string, but the variable is numeric", value.GetString())
                  : fmt::format("the missing value {} is a number, but the variable is a string variable",
                                NumberText(value.GetNumber()));
      return false;
    }
    if (value.IsString() && !FitsWidth(value.GetString())) {
      error = fmt::format("the missing value \"{}\" is longer than the variable's width {}", value.GetString(),
                          fVariable.GetStringWidth());
      return false;
    }
    if (value.IsSystemMissing()) {
      error = "a missing value cannot be the system-missing value";
      return false;
    }
    missing.AddDiscrete(value);
  }
  // A range applies only to a numeric variable.
  if (fSpec.fbMissingRange) {
    if (!fVariable.IsNumeric()) {
      error = "a missing-value range is given, but the variable is a string variable";
      return false;
    }
    missing.SetRange(fSpec.fMissingLow, fSpec.fMissingHigh);
  }
  if (!fVariable.SetMissingValues(missing)) {
    error = fmt::format("the missing values do not fit {}", TypeName());
    return false;
  }
  return true;
}

// Unknown has no word, and the null return makes DictionaryJson omit "measure".
const char* MeasureWord(VEXA_MeasurementLevel level) {
  switch (level) {
    case VEXA_MeasurementLevel::Nominal:
      return "nominal";
    case VEXA_MeasurementLevel::Ordinal:
      return "ordinal";
    case VEXA_MeasurementLevel::Scale:
      return "scale";
    case VEXA_MeasurementLevel::Unknown:
      break;
  }
  return nullptr;
}

// A value as a JSON value of its variable's type, or as the text key of a
// value label.
ordered_json ValueJson(const OBS& value) {
  // Strings and numbers keep their JSON type, so ReadMissing reads them back as the same kind.
  if (value.IsString()) return value.GetString();
  return value.GetNumber();
}
// Value-label keys must be object keys, so numbers become text via NumberText; ApplyValueLabels
// parses them back with ParseNumberText.
std::string ValueKey(const OBS& value) { return value.IsString() ? value.GetString() : NumberText(value.GetNumber()); }

// The first fault of a JSON text. The parser's own message says where a
// syntax error is ("parse error at line 2, column 3: ..."), but not where a
// number beyond the double's range is ("number overflow parsing '1e400'"):
// that place is given from the offset.
struct JsonFault {
  // Set at the first recorded fault only.
  bool fbFound = false;
  // The parser's position when the fault was found.
  std::size_t fOffset = 0;
  // The length of the token the parser had read when the fault was found.
  std::size_t fTokenLength = 0;
  // The library's exception id, used to tell a number overflow from a syntax error.
  int fId = 0;
  std::string fWhat; // without the "[json.exception....] " prefix

  std::string Describe(std::string_view text) const {
    std::string what = Printable(fWhat);
    if (fId == 406) {
      // The offset is that of the number's end.
      const std::size_t start = std::min(fOffset, text.size()) - std::min(fTokenLength, std::min(fOffset, text.size()));
      const std::string_view before = text.substr(0, start);
      const std::size_t lineStart = before.rfind('\n');
      const auto line = std::count(before.begin(), before.end(), '\n') + 1;
      const std::size_t column = start - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
      what += fmt::format(" at line {}, column {} (a number must lie within about 1.8e308 in magnitude)", line,
                          column);
    }
    return what;
  }
};

// The document parser of the JSON library, with its faults kept instead of
// thrown, so that nothing escapes as an exception (a number out of range, in
// particular, is no parse_error).
class LocatingJsonParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The false asks the library's DOM parser not to throw, so faults reach parse_error below.
  LocatingJsonParser(json& result, JsonFault& fault) : json_sax_dom_parser(result, false), fFault(fault) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    // Only the first fault is kept; returning false stops the parse there.
    if (!fFault.fbFound) {
      fFault.fbFound = true;
      fFault.fOffset = position;
      fFault.fTokenLength = token.size();
      fFault.fId = e.id;
      std::string_view what = e.what();
      // Drops the "[json.exception.parse_error.101] "-style prefix up to and including "] ".
      if (const auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
      fFault.fWhat = std::string(what);
    }
    return false;
  }

 private:
  JsonFault& fFault;
};

} // namespace

FileResult<DataDictionaryFile> ParseDictionaryText(std::string_view text, const std::string& path) {
  using Result = FileResult<DataDictionaryFile>;
  json document;
  JsonFault fault;
  LocatingJsonParser parser(document, fault);
  // A fault is reported either when sax_parse returns false or when the parser recorded one.
  if (!json::sax_parse(text.begin(), text.end(), &parser) || fault.fbFound)
    return Result::Failure(fmt::format("{}: the file is not valid JSON: {}.", path, fault.Describe(text)));
  const std::string shape = fmt::format(
      "{}: the dictionary must be a JSON object with a \"variables\" array (and optionally a \"label\").", path);
  if (!document.is_object()) return Result::Failure(shape);

  DataDictionaryFile dictionary;
  dictionary.fPath = path;
  const json* variables = nullptr;
  // "variables" is only remembered here. Its absence or wrong kind is checked after the loop,
  // where it gives the shape message.
  for (const auto& [key, value] : document.items()) {
    if (key == "label") {
      if (!value.is_string())
        return Result::Failure(fmt::format("{}: the data set \"label\" must be a string, not {}.", path, KindName(value)));
      dictionary.fLabel = value.get<std::string>();
    } else if (key == "variables") {
      variables = &value;
    } else {
      return Result::Failure(
          fmt::format("{}: unknown key \"{}\" (the keys of the dictionary are label and variables).", path,
                      Printable(key)));
    }
  }
  if (variables == nullptr || !variables->is_array()) return Result::Failure(shape);

  // Names collide regardless of letter case: "Age" and "AGE" are the same variable.
  std::unordered_map<std::string, std::string> seen; // upper-case name -> name
  int position = 0;
  for (const json& entry : *variables) {
    // Entries are counted from 1 for messages.
    ++position;
    // "name" is checked before the entry's other keys, so a nameless entry is reported by its
    // position.
    const json* name = entry.is_object() && entry.contains("name") ? &entry["name"] : nullptr;
    if (name == nullptr || !name->is_string() || name->get<std::string>().empty())
      return Result::Failure(fmt::format("{}, variable entry {}: each entry must be an object with a \"name\" string.",
                                         path, position));
    DictionaryVariableSpec spec;
    spec.fName = name->get<std::string>();
    // A repeated name is reported before the repeat's other keys are read.
    if (const auto [it, inserted] = seen.emplace(GetUpperString(spec.fName), spec.fName); !inserted)
      return Result::Failure(fmt::format("{}: the variable is described twice.", Where(path, spec.fName)));
    std::string error;
    // The reader holds no state, so a fresh one per entry changes nothing.
    if (!VariableSpecReader().Read(entry, spec, error))
      return Result::Failure(fmt::format("{}: {}.", Where(path, spec.fName), error));
    dictionary.fvVariables.push_back(std::move(spec));
  }
  return Result::Success(std::move(dictionary));
}

FileResult<DataDictionaryFile> ReadDictionaryFile(const std::string& path) {
  auto bytes = FileBytes::Read(path);
  if (!bytes.Ok()) return FileResult<DataDictionaryFile>::Failure(bytes.Error());
  // Parsed first, then the file is checked for changes; a change wins over the parse result, even
  // a successful one.
  auto dictionary = ParseDictionaryText(bytes.Value().View(), path);
  if (const FileStatus unchanged = bytes.Value().CheckUnchanged(); !unchanged.Ok())
    return FileResult<DataDictionaryFile>::Failure(unchanged.Error());
  return dictionary;
}

FileResult<std::vector<CsvColumnDeclaration>> DeclareColumns(const DataDictionaryFile& dictionary,
                                                             std::span<const std::string> header,
                                                             const std::string& dataPath) {
  using Result = FileResult<std::vector<CsvColumnDeclaration>>;
  std::unordered_map<std::string, std::size_t> columns;
  // emplace keeps the first of repeated header names, so a spec matches the leftmost column of its
  // name.
  for (std::size_t c = 0; c < header.size(); ++c) columns.emplace(GetUpperString(header[c]), c);
  // One declaration per column; a column no spec names keeps the default declaration.
  std::vector<CsvColumnDeclaration> declarations(header.size());
  for (const DictionaryVariableSpec& spec : dictionary.fvVariables) {
    const auto it = columns.find(GetUpperString(spec.fName));
    if (it == columns.end())
      return Result::Failure(fmt::format("{}: the data file {} has no variable of this name.",
                                         Where(dictionary.fPath, spec.fName), dataPath));
    // No two specs reach the same column, since ParseDictionaryText refuses names that differ only
    // in letter case.
    CsvColumnDeclaration& d = declarations[it->second];
    d.fType = spec.fType;
    // A width limits the values only of a column that is (or may turn out
    // to be) a string column; for a numeric one it is the display width.
    if (spec.fWidth && spec.fType != VEXA_VarType::Numeric) d.fStringWidth = *spec.fWidth;
  }
  return Result::Success(std::move(declarations));
}

FileStatus ApplyDictionary(const DataDictionaryFile& dictionary, IndependentDataStore& data) {
  for (const DictionaryVariableSpec& spec : dictionary.fvVariables) {
    // Matched by name in the data set just read; a null variable means no variable has this name.
    VEXA_Variable* const variable = data.GetVariable(data.FindVarIndex(spec.fName));
    if (variable == nullptr)
      return FileStatus::Failure(
          fmt::format("{}: the data set has no variable of this name.", Where(dictionary.fPath, spec.fName)));
    std::string error;
    if (!VariableSpecApplier(spec, *variable).Apply(error))
      return FileStatus::Failure(fmt::format("{}: {}.", Where(dictionary.fPath, spec.fName), error));
  }
  // The data set's label is set only once every variable has been applied.
  if (dictionary.fLabel) data.SetLabel(*dictionary.fLabel);
  return FileStatus::Success();
}

std::string DictionaryJson(const VEXA_DataSource& dictionary) {
  ordered_json document = ordered_json::object();
  // An empty label is omitted rather than written as "".
  if (!dictionary.GetLabel().empty()) document["label"] = dictionary.GetLabel();
  ordered_json variables = ordered_json::array();
  for (int c = 0; c < dictionary.ColumnCount(); ++c) {
    const VEXA_Variable& v = *dictionary.GetVariable(c);
    ordered_json entry = ordered_json::object();
    entry["name"] = v.GetName().str();
    entry["type"] = v.IsNumeric() ? "numeric" : "string";
    // A numeric variable writes its format's width and decimals. A string variable writes only its
    // string width, which matches ApplyFormat refusing "decimals" for a string variable.
    if (v.IsNumeric()) {
      entry["width"] = v.GetFormat().fWidth;
      entry["decimals"] = v.GetFormat().fDecimals;
    } else {
      entry["width"] = v.GetStringWidth();
    }
    if (!v.GetLabel().empty()) entry["label"] = v.GetLabel();
    if (v.GetValueLabels().Size() > 0) {
      ordered_json labels = ordered_json::object();
      // Keys come from ValueKey, so numeric values appear as their NumberText form.
      for (const auto& [value, label] : v.GetValueLabels().Pairs()) labels[ValueKey(value)] = label;
      entry["value_labels"] = std::move(labels);
    }
    const VEXA_MissingValues& missing = v.GetMissingValues();
    if (!missing.IsEmpty()) {
      ordered_json m = ordered_json::object();
      if (!missing.GetDiscrete().empty()) {
        ordered_json values = ordered_json::array();
        // Each discrete value keeps its type through ValueJson.
        for (const OBS& value : missing.GetDiscrete()) values.push_back(ValueJson(value));
        m["values"] = std::move(values);
      }
      if (const auto& range = missing.GetRange()) {
        ordered_json r = ordered_json::object();
        // Infinite ends are omitted and read back as infinite by ReadRange. For example,
        // (-infinity, 5] is written as {"high": 5}.
        if (std::isfinite(range->first)) r["low"] = range->first;
        if (std::isfinite(range->second)) r["high"] = range->second;
        // The whole line: the lowest double as the low end holds every value
        // a data file can give (JSON has no infinity).
        if (r.empty()) r["low"] = std::numeric_limits<double>::lowest();
        m["range"] = std::move(r);
      }
      entry["missing"] = std::move(m);
    }
    if (const char* word = MeasureWord(v.GetMeasurementLevel())) entry["measure"] = word;
    variables.push_back(std::move(entry));
  }
  // The "variables" key is set last, after "label", and ordered_json keeps insertion order, so
  // "label" comes first in the file.
  document["variables"] = std::move(variables);
  // Labels are UTF-8 already; should one not be, its bad bytes become U+FFFD
  // rather than making the document unwritable.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
