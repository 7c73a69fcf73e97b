/*
 * Reads a statistics package's data file into an IndependentDataStore through the ReadStat
 * library. The library pulls bytes through the Input handlers from a StatInput, which holds a
 * mapped file or bytes in memory. It calls StatCollector's static handlers with the metadata, with
 * each variable in index order, with each value row by row, and with the value labels. The first
 * fault a handler finds is kept, and the parse is aborted. After a clean parse, Build checks that
 * all columns have one length, picks widths and formats, and sets missing values, measurement
 * levels and value labels. It applies a dictionary last. Messages that carry the file's text pass
 * through Printable.
 */
#include "host/procedure/data/StatDataFile.h"

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "host/math/MCMV.h"
#include "host/procedure/data/FileBytes.h"
#include "host/procedure/data/Utf8Check.h"
#include "host/procedure/data/VexaVarName.h"
#include "host/procedure/parser/ParserStrings.h"

namespace {

using DataResult = FileResult<std::unique_ptr<IndependentDataStore>>;

// The widest string value, in bytes: storage widths are capped to it, and a longer value is a
// fault.
constexpr int kMaxStringWidth = 32767;

// Where ReadStat's parser reads from: the file's bytes (mapped, FileBytes)
// or bytes in memory. The pages of a mapped file that the parser has passed
// are handed back in steps, as the CSV reader does, so that a large file is
// not held whole; a parser that seeks back reads them from the file again.
struct StatInput {
  // fPos is the parser's offset in fBytes. Bytes below fReleasedTo have been handed back to the
  // mapped file. fpFile is null for bytes in memory, and then nothing is released.
  std::string_view fBytes;
  long long fPos = 0;
  const FileBytes* fpFile = nullptr;
  long long fReleasedTo = 0;
};

// Pages are released only once the position has moved 8 MiB past the last release. For example, at
// fPos 9 MiB with fReleasedTo 0, bytes [0, 9 MiB) are released and fReleasedTo becomes 9 MiB.
constexpr long long kReleaseStep = 8LL << 20;

// The bytes are already held in the StatInput, so opening and closing do nothing, and the name is
// ignored.
int InputOpen(const char*, void*) { return 0; }
int InputClose(void*) { return 0; }

// The target is measured from the start, from fPos or from the end. A target before the start or
// past the end gives -1 and leaves fPos as it was. For example, with size 100, fPos 40 and
// READSTAT_SEEK_CUR with offset -50, the target is -10 and the result is -1.
readstat_off_t InputSeek(readstat_off_t offset, readstat_io_flags_t whence, void* context) {
  auto& input = *static_cast<StatInput*>(context);
  const long long size = static_cast<long long>(input.fBytes.size());
  const long long base = whence == READSTAT_SEEK_SET ? 0 : whence == READSTAT_SEEK_CUR ? input.fPos : size;
  const long long to = base + static_cast<long long>(offset);
  if (to < 0 || to > size) return -1;
  input.fPos = to;
  return to;
}

ssize_t InputRead(void* buffer, size_t n, void* context) {
  auto& input = *static_cast<StatInput*>(context);
  // The release happens before the copy and stops at fPos, so the bytes about to be read are never
  // among those handed back.
  if (input.fpFile != nullptr && input.fPos >= input.fReleasedTo + kReleaseStep) {
    input.fpFile->Release(static_cast<std::size_t>(input.fReleasedTo), static_cast<std::size_t>(input.fPos));
    input.fReleasedTo = input.fPos;
  }
  // Seeks stay within the size and reads take at most what is left, so fPos ≤ size and `left` is
  // never negative. At the end, `take` is 0, and the parser sees that as the end of input.
  const auto left = static_cast<std::size_t>(static_cast<long long>(input.fBytes.size()) - input.fPos);
  const std::size_t take = std::min(n, left);
  if (take > 0) std::memcpy(buffer, input.fBytes.data() + input.fPos, take); // an empty text may have no bytes at all
  input.fPos += static_cast<long long>(take);
  return static_cast<ssize_t>(take);
}

// Progress reports are ignored.
readstat_error_t InputUpdate(long, readstat_progress_handler, void*, void*) { return READSTAT_OK; }

// A message from what the file holds (a name, a label set's name, the
// library's words) shown on one line in valid UTF-8: bytes that are not are
// written as \xNN, as are control characters.
std::string Printable(std::string_view text) {
  // FindInvalidUtf8 gives the offset of the first bad byte, or npos. The valid run before that
  // byte is copied with control bytes escaped. The one bad byte is escaped, and the scan resumes
  // after it. For example, the bytes a, 0xFF, b come out as the text a\xFFb, and a newline comes
  // out as \x0A.
  std::string out;
  while (!text.empty()) {
    const std::size_t bad = FindInvalidUtf8(text);
    const std::string_view good = text.substr(0, bad);
    for (const char c : good) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        out += fmt::format("\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
      } else {
        out.push_back(c);
      }
    }
    if (bad == std::string_view::npos) break;
    out += fmt::format("\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(text[bad])));
    text.remove_prefix(bad + 1);
  }
  return out;
}

// A numeric value of the file: the system-missing value for a missing or an
// extended missing one.
double NumberOf(readstat_value_t value) {
  // A tagged missing value also becomes system-missing, so the extended missing codes are not told
  // apart.
  if (readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value)) return MCMV::gMissingValue;
  // Each integer and float type widens to double without loss; any other type gives
  // system-missing.
  switch (readstat_value_type(value)) {
    case READSTAT_TYPE_INT8:
      return readstat_int8_value(value);
    case READSTAT_TYPE_INT16:
      return readstat_int16_value(value);
    case READSTAT_TYPE_INT32:
      return readstat_int32_value(value);
    case READSTAT_TYPE_FLOAT:
      return readstat_float_value(value);
    case READSTAT_TYPE_DOUBLE:
      return readstat_double_value(value);
    default:
      return MCMV::gMissingValue;
  }
}

// A value of the file that no number can be: not finite (a NaN that is not
// a missing value, an infinity) or the system-missing value's own bits.
bool IsUsableNumber(double x) { return std::isfinite(x) && x != MCMV::gMissingValue; }

// The most decimals that show `x` exactly (its shortest decimal form), and
// that form's length.
void NumberShape(double x, int& decimals, int& length) {
  // to_chars without a precision writes the shortest form that reads back to the same double. If
  // to_chars fails, the form is empty, and the result is 0 decimals and length 0.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, x);
  const std::string_view s(text, ec == std::errc() ? static_cast<std::size_t>(end - text) : 0);
  length = static_cast<int>(s.size());
  decimals = 0;
  const std::size_t exponent = s.find_first_of("eE");
  const std::size_t dot = s.find('.');
  // Example: "1.5e-07" has its point at 1 and its exponent at 3, so fraction = 1 and power = -7.
  // That gives decimals = 8, and the length becomes max(7, 10) = 10, since 0.00000015 needs that
  // room. For "1e+20", decimals = max(0, 0 − 20) = 0.
  if (exponent != std::string_view::npos) {
    // 1.5e-07: the digits after the point, moved by the exponent.
    int power = 0;
    const char* digits = s.data() + exponent + 1;
    if (*digits == '+') ++digits; // from_chars takes no plus sign
    std::from_chars(digits, s.data() + s.size(), power);
    const int fraction = dot == std::string_view::npos ? 0 : static_cast<int>(exponent - dot - 1);
    decimals = std::max(0, fraction - power);
    length = std::max(length, decimals + 2);
  } else if (dot != std::string_view::npos) {
    // Example: "0.25" has its point at 1, giving 2 decimals and length 4.
    decimals = static_cast<int>(s.size() - dot - 1);
  }
}

// A fixed format w.d the file gives, if its format string is one:
// "%9.2f" / "%9.2fc", "F8.2", "COMMA10.2", "DOLLAR8.2", "8.2", "F8".
std::optional<VEXA_Format> FixedFormatOf(std::string_view format) {
  // The scan goes in this order: an optional % and -, then letters as the prefix, a width that
  // must be present, an optional .decimals, and the rest as the suffix. For example, "%9.2fc"
  // gives prefix "", width 9, decimals 2 and suffix "FC", which is fixed, so F9.2. "COMMA10.2"
  // gives F10.2. "%9.0g" has suffix "G" and is not fixed. "%td" has no width and gives nullopt.
  std::size_t p = 0;
  const bool percent = format.starts_with('%');
  if (percent) ++p;
  if (percent && p < format.size() && format[p] == '-') ++p; // left-aligned
  const std::size_t prefixEnd = [&] {
    std::size_t q = p;
    while (q < format.size() && std::isalpha(static_cast<unsigned char>(format[q]))) ++q;
    return q;
  }();
  const std::string prefix = GetUpperString(format.substr(p, prefixEnd - p));
  p = prefixEnd;
  int width = 0;
  const auto [wEnd, wEc] = std::from_chars(format.data() + p, format.data() + format.size(), width);
  if (wEc != std::errc()) return std::nullopt;
  p = static_cast<std::size_t>(wEnd - format.data());
  int decimals = 0;
  if (p < format.size() && format[p] == '.') {
    ++p;
    const auto [dEnd, dEc] = std::from_chars(format.data() + p, format.data() + format.size(), decimals);
    if (dEc == std::errc()) p = static_cast<std::size_t>(dEnd - format.data());
  }
  const std::string suffix = GetUpperString(format.substr(p));
  // Stata: only %f (and %fc) fix the decimals; %g and %e are general.
  const bool fixed = percent ? prefix.empty() && (suffix == "F" || suffix == "FC")
                             : suffix.empty() && (prefix.empty() || prefix == "F" || prefix == "COMMA" ||
                                                  prefix == "DOLLAR" || prefix == "N");
  if (!fixed) return std::nullopt;
  // Each accepted format becomes a plain F whatever its prefix, with the width held to 1..40 and
  // the decimals to 0..16.
  const VEXA_Format result{VEXA_FormatType::F, std::clamp(width, 1, 40), std::clamp(decimals, 0, 16)};
  if (!result.IsValid()) return std::nullopt;
  return result;
}

// One column as gathered: its attributes from OnVariable, and its values in row order, in
// fvNumbers or fvStrings as fbString says. fLongest is the longest string value in bytes.
struct StatVariable {
  std::string fName;
  bool fbString = false;
  int fStorageWidth = 0;
  std::string fLabel;
  std::string fFormat;
  std::string fLabelSet;
  readstat_measure_t fMeasure = READSTAT_MEASURE_UNKNOWN;
  std::vector<std::pair<OBS, OBS>> fvMissing; // (low, high) as the file gives them
  std::vector<double> fvNumbers;
  std::vector<std::string> fvStrings;
  std::size_t fLongest = 0;
};

// One pair of a label set: a value already of its type, and its label text.
struct StatLabel {
  OBS fValue;
  std::string fLabel;
};

// What the parser's callbacks gather, and the first fault they found.
class StatCollector {
 public:
  explicit StatCollector(const std::string& path) : fPath(path) {}

  static int OnMetadata(readstat_metadata_t* metadata, void* context);
  static int OnVariable(int index, readstat_variable_t* variable, const char* labelSet, void* context);
  static int OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* context);
  static int OnValueLabel(const char* labelSet, readstat_value_t value, const char* label, void* context);
  static void OnError(const char* message, void* context);

  DataResult Build(const DataDictionaryFile* dictionary);

  // fPath refers to the caller's string; Parse keeps that string alive for the collector's whole
  // life.
  const std::string& fPath;
  std::string fFault;        // ours: a message ready to show
  std::string fLibraryNote;  // the library's own words on a fault
  std::string fDataLabel;
  // Set from the metadata, and -1 if no metadata came; OnVariable sizes nothing from it.
  long long fExpectedRows = -1;
  std::vector<StatVariable> fvVariables;
  // Label sets by name. Labels arrive apart from the variables, and Build joins them through each
  // variable's fLabelSet.
  std::map<std::string, std::vector<StatLabel>> fLabelSets;

 private:
  // Only the first message is kept, so the earliest fault is the one reported. Each call returns
  // abort, so the library stops parsing.
  int Fail(std::string message) {
    if (fFault.empty()) fFault = std::move(message);
    return READSTAT_HANDLER_ABORT;
  }
  std::string Where(const StatVariable& v) const { return fmt::format("{}, variable {}", fPath, v.fName); }
  std::optional<OBS> ValueOf(readstat_value_t value, bool isString) const;
  bool SetMissing(const StatVariable& v, VEXA_Variable& variable, std::string& error) const;
};

int StatCollector::OnMetadata(readstat_metadata_t* metadata, void* context) {
  auto& c = *static_cast<StatCollector*>(context);
  c.fExpectedRows = readstat_get_row_count(metadata);
  if (const char* label = readstat_get_file_label(metadata); label != nullptr) c.fDataLabel = label;
  const int nVariables = readstat_get_var_count(metadata);
  // The stated count is only a hint for the reserve, capped at 65536, so a corrupt count cannot
  // make a huge allocation.
  if (nVariables > 0) c.fvVariables.reserve(static_cast<std::size_t>(std::min(nVariables, 1 << 16)));
  return READSTAT_HANDLER_OK;
}

// Gives nullopt when the value's type class is not the variable's. A null string counts as empty,
// and numbers go through NumberOf, so missing ones become system-missing.
std::optional<OBS> StatCollector::ValueOf(readstat_value_t value, bool isString) const {
  if (isString) {
    if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_STRING) return std::nullopt;
    const char* text = readstat_string_value(value);
    return OBS::String(text != nullptr ? text : "");
  }
  if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_NUMERIC) return std::nullopt;
  return OBS::Numeric(NumberOf(value));
}

int StatCollector::OnVariable(int index, readstat_variable_t* variable, const char* labelSet, void* context) {
  auto& c = *static_cast<StatCollector*>(context);
  // Indexes must arrive as 0, 1, 2, …, so that a variable's place in fvVariables equals the
  // library's index, which OnValue looks it up by.
  if (index != static_cast<int>(c.fvVariables.size())) return c.Fail(fmt::format("{}: the variables are out of order (the file is corrupt).", c.fPath));
  StatVariable v;
  const char* name = readstat_variable_get_name(variable);
  std::string_view trimmed = name != nullptr ? std::string_view(name) : std::string_view();
  // Byte-order marks at a name's ends are no part of it, as in a CSV header
  // (where a saved data set's first name is read back without them).
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  while (trimmed.starts_with(kMark)) trimmed.remove_prefix(kMark.size());
  while (trimmed.ends_with(kMark)) trimmed.remove_suffix(kMark.size());
  v.fName = std::string(trimmed);
  v.fbString = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
  // The library's storage width is capped to kMaxStringWidth before the narrowing to int.
  v.fStorageWidth = static_cast<int>(std::min<std::size_t>(readstat_variable_get_storage_width(variable), kMaxStringWidth));
  if (const char* label = readstat_variable_get_label(variable); label != nullptr) v.fLabel = label;
  if (const char* format = readstat_variable_get_format(variable); format != nullptr) v.fFormat = format;
  if (labelSet != nullptr) v.fLabelSet = labelSet;
  v.fMeasure = readstat_variable_get_measure(variable);
  const int nRanges = readstat_variable_get_missing_ranges_count(variable);
  // Both ends of each range must be of the variable's type. SetMissing later treats a range whose
  // ends are equal as one discrete value.
  for (int i = 0; i < nRanges; ++i) {
    const auto low = c.ValueOf(readstat_variable_get_missing_range_lo(variable, i), v.fbString);
    const auto high = c.ValueOf(readstat_variable_get_missing_range_hi(variable, i), v.fbString);
    if (!low || !high)
      return c.Fail(fmt::format("{}: a missing value is of the other type than the variable (the file is corrupt).",
                                c.Where(v)));
    v.fvMissing.emplace_back(*low, *high);
  }
  // No room is reserved from the row count the file states: a corrupt file
  // could claim any number; the columns grow with the values that come.
  c.fvVariables.push_back(std::move(v));
  return READSTAT_HANDLER_OK;
}

int StatCollector::OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* context) {
  auto& c = *static_cast<StatCollector*>(context);
  const int index = readstat_variable_get_index(variable);
  // The index comes from the file, so it is checked before it is used to pick a column.
  if (index < 0 || index >= static_cast<int>(c.fvVariables.size()))
    return c.Fail(fmt::format("{}: a value belongs to no variable (the file is corrupt).", c.fPath));
  StatVariable& v = c.fvVariables[static_cast<std::size_t>(index)];
  const std::size_t have = v.fbString ? v.fvStrings.size() : v.fvNumbers.size();
  // A value's row must equal the count the column already has, so values come case by case without
  // gaps or repeats. For example, a column holding 3 values accepts row 3 only.
  if (row < 0 || static_cast<std::size_t>(row) != have)
    return c.Fail(fmt::format("{}: the values of case {} are out of order (the file is corrupt).", c.Where(v),
                              static_cast<long long>(row) + 1));
  if (v.fbString) {
    if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_STRING)
      return c.Fail(fmt::format("{}, case {}: a number in a string variable (the file is corrupt).", c.Where(v),
                                row + 1));
    const char* text = readstat_string_value(value);
    const std::string_view s = text != nullptr ? std::string_view(text) : std::string_view();
    // The length is checked before the UTF-8 scan, and both checks come before the value is
    // stored.
    if (s.size() > static_cast<std::size_t>(kMaxStringWidth))
      return c.Fail(fmt::format("{}, case {}: the value is {} bytes long, more than a string variable can hold ({}).",
                                c.Where(v), row + 1, s.size(), kMaxStringWidth));
    if (const std::size_t bad = FindInvalidUtf8(s); bad != std::string_view::npos)
      return c.Fail(fmt::format("{}, case {}: the value is not valid UTF-8 (byte {} is 0x{:02X}).", c.Where(v),
                                row + 1, bad + 1, static_cast<unsigned>(static_cast<unsigned char>(s[bad]))));
    // fLongest is kept so that Build can make the column wide enough for every value.
    v.fLongest = std::max(v.fLongest, s.size());
    v.fvStrings.emplace_back(s);
    return READSTAT_HANDLER_OK;
  }
  if (readstat_value_type_class(value) != READSTAT_TYPE_CLASS_NUMERIC)
    return c.Fail(fmt::format("{}, case {}: text in a numeric variable (the file is corrupt).", c.Where(v), row + 1));
  const double x = NumberOf(value);
  // NumberOf has already turned missing values into the system-missing value, which passes here.
  // Any other NaN, and any infinity, is refused.
  if (x != MCMV::gMissingValue && !IsUsableNumber(x))
    return c.Fail(fmt::format("{}, case {}: the value is {}; a value must be a finite number.", c.Where(v), row + 1,
                              std::isnan(x) ? "not a number" : "infinite"));
  v.fvNumbers.push_back(x);
  return READSTAT_HANDLER_OK;
}

int StatCollector::OnValueLabel(const char* labelSet, readstat_value_t value, const char* label, void* context) {
  auto& c = *static_cast<StatCollector*>(context);
  // An extended missing value's label: korvel reads those values as system-missing.
  if (readstat_value_is_tagged_missing(value) || readstat_value_is_system_missing(value)) return READSTAT_HANDLER_OK;
  const bool isString = readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING;
  const std::optional<OBS> key = c.ValueOf(value, isString);
  // A value of neither type class is dropped without a fault.
  if (!key) return READSTAT_HANDLER_OK;
  std::string text = label != nullptr ? label : "";
  if (const std::size_t bad = FindInvalidUtf8(text); bad != std::string::npos)
    return c.Fail(fmt::format("{}: a value label of the label set {} is not valid UTF-8.", c.fPath,
                              labelSet != nullptr ? labelSet : ""));
  // A null label set name is filed under "". Labels keep their arrival order within a set.
  c.fLabelSets[labelSet != nullptr ? labelSet : ""].push_back(StatLabel{*key, std::move(text)});
  return READSTAT_HANDLER_OK;
}

void StatCollector::OnError(const char* message, void* context) {
  auto& c = *static_cast<StatCollector*>(context);
  // Only the first note is kept. Trailing newlines, spaces and periods are cut so that the note
  // can be joined into a sentence; for example, "bad header.\n" becomes "bad header".
  if (message == nullptr || !c.fLibraryNote.empty()) return;
  std::string_view text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  c.fLibraryNote = std::string(text);
}

// A string or a range with equal ends is one discrete value, and a system-missing one is skipped.
// Otherwise the pair is the single numeric range allowed; a second range, or one SetRange refuses,
// is an error. The collected set is then checked as a whole by SetMissingValues.
bool StatCollector::SetMissing(const StatVariable& v, VEXA_Variable& variable, std::string& error) const {
  if (v.fvMissing.empty()) return true;
  VEXA_MissingValues missing;
  bool haveRange = false;
  for (const auto& [low, high] : v.fvMissing) {
    if (low.IsString() || low == high) {
      if (low.IsSystemMissing()) continue;
      missing.AddDiscrete(low);
      continue;
    }
    if (haveRange || !missing.SetRange(low.GetNumber(), high.GetNumber())) {
      error = "the file gives missing values that a variable cannot hold (more than one range, or a range whose low "
              "end is above its high end)";
      return false;
    }
    haveRange = true;
  }
  if (!variable.SetMissingValues(missing)) {
    error = "the file's missing values do not fit the variable";
    return false;
  }
  return true;
}

DataResult StatCollector::Build(const DataDictionaryFile* dictionary) {
  // This check comes first, so fvVariables.front() below always exists.
  if (fvVariables.empty()) return DataResult::Failure(fmt::format("{}: the file holds no variables.", fPath));
  // Entries of the dictionary, by variable name (letter case ignored).
  std::unordered_map<std::string, const DictionaryVariableSpec*> specs;
  if (dictionary != nullptr) {
    // emplace keeps the first entry when the dictionary names a variable twice in different letter
    // case.
    for (const DictionaryVariableSpec& spec : dictionary->fvVariables) specs.emplace(GetUpperString(spec.fName), &spec);
  }
  auto data = std::make_unique<IndependentDataStore>();
  // The first variable's value count is the case count that every other column must match. For
  // example, 100 values in the first and 98 in another is reported as a file cut short.
  const std::size_t nCases = fvVariables.empty() ? 0
                                                 : (fvVariables.front().fbString ? fvVariables.front().fvStrings.size()
                                                                                 : fvVariables.front().fvNumbers.size());
  for (StatVariable& v : fvVariables) {
    // Each name is checked before anything is added, so a bad name fails the whole read.
    if (!VexaVarName::IsValidName(v.fName))
      return DataResult::Failure(fmt::format(
          "{}: the variable name \"{}\" cannot be used (a name begins with a letter, @ or #, goes on with letters, "
          "digits, _, ., @, # or $, does not end with a period, has at most {} bytes and is not a reserved word); "
          "rename it in the file.",
          fPath, v.fName, VexaVarName::kMaxLength));
    const std::size_t have = v.fbString ? v.fvStrings.size() : v.fvNumbers.size();
    if (have != nCases)
      return DataResult::Failure(fmt::format("{}: the file is cut short or corrupt (variable {} has {} values, "
                                             "variable {} has {}).",
                                             fPath, fvVariables.front().fName, nCases, v.fName, have));
    const auto found = specs.find(GetUpperString(v.fName));
    const DictionaryVariableSpec* spec = found == specs.end() ? nullptr : found->second;
    // A dictionary that states a type must agree with the file on string versus numeric.
    if (spec != nullptr && spec->fType && (*spec->fType == VEXA_VarType::String) != v.fbString)
      return DataResult::Failure(fmt::format("{}, variable {}: the dictionary declares it {}, but the data file {} "
                                             "holds it as {}.",
                                             dictionary->fPath, v.fName, v.fbString ? "numeric" : "a string",
                                             fPath, v.fbString ? "a string" : "numeric"));
    int column = -1;
    if (v.fbString) {
      // The width is the larger of the storage width and the longest value, held to 1..32767. For
      // example, storage 8 and a longest value of 12 bytes give 12; an empty column with storage 0
      // gives 1.
      int width = std::clamp(std::max(v.fStorageWidth, static_cast<int>(v.fLongest)), 1, kMaxStringWidth);
      // A dictionary width replaces the file's, even when it is smaller, as long as no value is
      // longer than it.
      if (spec != nullptr && spec->fWidth) {
        if (static_cast<std::size_t>(*spec->fWidth) < v.fLongest)
          return DataResult::Failure(fmt::format("{}, variable {}: the width {} is less than the longest value in "
                                                 "the data file {} ({} bytes).",
                                                 dictionary->fPath, v.fName, *spec->fWidth, fPath, v.fLongest));
        width = *spec->fWidth;
      }
      column = data->AddStringColumn(v.fName, width, std::move(v.fvStrings));
    } else {
      std::optional<VEXA_Format> format = FixedFormatOf(v.fFormat);
      // Example: values 3.25 and 1200 give decimals 2 and length 4, so the width is max(clamp(4,
      // 8, 40), 4) = 8, which is F8.2. The value 1.5e-07 gives decimals 8 and length 10, which is
      // F10.8. Missing values are left out of the scan.
      if (!format) {
        // No fixed format in the file: the width and decimals that show the values.
        int decimals = 0;
        int length = 1;
        for (const double x : v.fvNumbers) {
          if (x == MCMV::gMissingValue) continue;
          int d = 0;
          int l = 0;
          NumberShape(x, d, l);
          decimals = std::max(decimals, d);
          length = std::max(length, l);
        }
        decimals = std::min(decimals, 16);
        // The width is at least decimals + 2, so there is room for a digit and the point.
        format = VEXA_Format{VEXA_FormatType::F, std::max(std::clamp(length, 8, 40), decimals + 2), decimals};
      }
      column = data->AddNumericColumn(v.fName, std::move(v.fvNumbers));
      // A negative column means the name repeats an earlier one. The format is set only on a real
      // column, and the failure is reported below for both kinds.
      if (column >= 0) {
        data->GetVariable(column)->SetFormat(*format);
        data->GetVariable(column)->SetWriteFormat(*format);
      }
    }
    if (column < 0)
      return DataResult::Failure(fmt::format("{}: the variable name {} repeats an earlier one (names ignore letter "
                                             "case).",
                                             fPath, v.fName));
    VEXA_Variable& variable = *data->GetVariable(column);
    variable.SetLabel(v.fLabel);
    switch (v.fMeasure) {
      case READSTAT_MEASURE_NOMINAL:
        variable.SetMeasurementLevel(VEXA_MeasurementLevel::Nominal);
        break;
      case READSTAT_MEASURE_ORDINAL:
        variable.SetMeasurementLevel(VEXA_MeasurementLevel::Ordinal);
        break;
      case READSTAT_MEASURE_SCALE:
        // A string variable cannot be scale, so it is made nominal.
        variable.SetMeasurementLevel(v.fbString ? VEXA_MeasurementLevel::Nominal : VEXA_MeasurementLevel::Scale);
        break;
      default:
        break;
    }
    std::string error;
    if (!SetMissing(v, variable, error)) return DataResult::Failure(fmt::format("{}: {}.", Where(v), error));
    // A variable whose label set is unnamed, unknown or empty gets no value labels.
    if (!v.fLabelSet.empty()) {
      const auto set = fLabelSets.find(v.fLabelSet);
      if (set != fLabelSets.end() && !set->second.empty()) {
        VEXA_ValueLabelMap labels;
        for (const StatLabel& label : set->second) {
          // Every label must be of the variable's type; one mismatch fails the read.
          if (label.fValue.IsString() != v.fbString)
            return DataResult::Failure(fmt::format("{}: the value labels of its label set {} are for {}, but the "
                                                   "variable is {}.",
                                                   Where(v), v.fLabelSet,
                                                   label.fValue.IsString() ? "strings" : "numbers",
                                                   v.fbString ? "a string variable" : "numeric"));
          labels.AddPair(label.fValue, label.fLabel);
        }
        if (!variable.SetValueLabels(labels))
          return DataResult::Failure(
              fmt::format("{}: the value labels of its label set {} do not fit the variable (a value is longer than "
                          "its width).",
                          Where(v), v.fLabelSet));
      }
    }
  }
  // The dictionary is applied only after everything the file gives has been set on the store.
  data->SetLabel(fDataLabel);
  if (dictionary != nullptr) {
    if (const FileStatus applied = ApplyDictionary(*dictionary, *data); !applied.Ok())
      return DataResult::Failure(applied.Error());
  }
  return DataResult::Success(std::move(data));
}

// The word that names the expected kind of file in messages; a format not listed is called "CSV".
std::string_view FormatWord(DataFileFormat format) {
  switch (format) {
    case DataFileFormat::Dta:
      return ".dta";
    case DataFileFormat::Sas7bdat:
      return ".sas7bdat";
    case DataFileFormat::Xpt:
      return ".xpt";
    case DataFileFormat::Sav:
      return ".sav";
    case DataFileFormat::Zsav:
      return ".zsav";
    case DataFileFormat::Por:
      return ".por";
    default:
      return "CSV";
  }
}

DataResult Parse(StatInput& input, const std::string& path, DataFileFormat format,
                 const DataDictionaryFile* dictionary) {
  StatCollector collector(path);
  readstat_parser_t* parser = readstat_parser_init();
  // A parser that cannot be made is treated as a lack of memory.
  if (parser == nullptr) throw std::bad_alloc();
  // The parser is freed on every return and throw.
  const auto freeParser = std::unique_ptr<readstat_parser_t, void (*)(readstat_parser_t*)>(parser, readstat_parser_free);
  readstat_set_metadata_handler(parser, &StatCollector::OnMetadata);
  readstat_set_variable_handler(parser, &StatCollector::OnVariable);
  readstat_set_value_handler(parser, &StatCollector::OnValue);
  readstat_set_value_label_handler(parser, &StatCollector::OnValueLabel);
  readstat_set_error_handler(parser, &StatCollector::OnError);
  readstat_set_open_handler(parser, InputOpen);
  readstat_set_close_handler(parser, InputClose);
  readstat_set_seek_handler(parser, InputSeek);
  readstat_set_read_handler(parser, InputRead);
  readstat_set_update_handler(parser, InputUpdate);
  // The I/O context is the StatInput, while the collector goes to the handlers as the context of
  // the parse call below.
  readstat_set_io_ctx(parser, &input);
  readstat_error_t rc = READSTAT_OK;
  // The library receives the path only as a name; InputOpen ignores it.
  const char* const name = path.c_str();
  switch (format) {
    case DataFileFormat::Dta:
      rc = readstat_parse_dta(parser, name, &collector);
      break;
    case DataFileFormat::Sas7bdat:
      rc = readstat_parse_sas7bdat(parser, name, &collector);
      break;
    case DataFileFormat::Xpt:
      rc = readstat_parse_xport(parser, name, &collector);
      break;
    case DataFileFormat::Sav:
    // .sav and .zsav files go through one parser.
    case DataFileFormat::Zsav:
      rc = readstat_parse_sav(parser, name, &collector);
      break;
    case DataFileFormat::Por:
      rc = readstat_parse_por(parser, name, &collector);
      break;
    default:
      return DataResult::Failure(fmt::format("{}: not a statistics package's data file.", path));
  }
  // An abort from a handler also ends the parse with an error code. The collector's own message is
  // looked at first, so it is the one reported.
  if (!collector.fFault.empty()) return DataResult::Failure(Printable(collector.fFault));
  // A lack of memory in the library is thrown as std::bad_alloc, not reported as a fault of the
  // file.
  if (rc == READSTAT_ERROR_MALLOC) throw std::bad_alloc();
  if (rc != READSTAT_OK) {
    std::string reason = readstat_error_message(rc);
    // The library's note is added only when it says something beyond the error code's message.
    if (!collector.fLibraryNote.empty() && collector.fLibraryNote != reason) reason += "; " + collector.fLibraryNote;
    const bool version = rc == READSTAT_ERROR_UNSUPPORTED_FILE_FORMAT_VERSION;
    return DataResult::Failure(Printable(fmt::format("{}: cannot read the file as a {} file{} ({}).", path,
                                                     FormatWord(format),
                                                     version ? ": the library reads no file of its format version" : "",
                                                     reason)));
  }
  // Build runs only after a parse with no fault and a success code.
  DataResult data = collector.Build(dictionary);
  // Build's messages hold names and labels from the file, so they are escaped too.
  if (!data.Ok()) return DataResult::Failure(Printable(data.Error()));
  return data;
}

} // namespace

FileResult<std::unique_ptr<IndependentDataStore>> ReadStatDataFile(const std::string& path, DataFileFormat format,
                                                                   const DataDictionaryFile* dictionary) {
  // The file is mapped, and the parse hands its pages back as it passes them.
  const FileResult<FileBytes> bytes = FileBytes::Read(path);
  if (!bytes.Ok()) return DataResult::Failure(bytes.Error());
  const FileBytes& file = bytes.Value();
  StatInput input;
  input.fBytes = file.View();
  input.fpFile = &file;
  DataResult data = Parse(input, path, format, dictionary);
  // A file changed under the reader explains whatever the read made of it.
  if (const FileStatus unchanged = file.CheckUnchanged(); !unchanged.Ok()) return DataResult::Failure(unchanged.Error());
  return data;
}

FileResult<std::unique_ptr<IndependentDataStore>> ReadStatDataBytes(std::string_view bytes, const std::string& path,
                                                                    DataFileFormat format,
                                                                    const DataDictionaryFile* dictionary) {
  // Bytes in memory leave fpFile null, so nothing is released; the caller's bytes must outlive the
  // call.
  StatInput input;
  input.fBytes = bytes;
  return Parse(input, path, format, dictionary);
}
