#include "host/procedure/data/CsvReader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "host/math/MCMV.h"
#include "host/procedure/data/CsvTokenizer.h"
#include "host/procedure/data/FastNumber.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/data/Utf8Check.h"
#include "host/procedure/data/VexaVarName.h"

namespace {

constexpr int kMaxStringWidth = 32767;
constexpr int kMaxShownBytes = 40;

using DataResult = FileResult<std::unique_ptr<IndependentDataStore>>;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header name without the blanks around it, nor byte-order marks (U+FEFF):
// a mark that is not the file's first character (one written twice, or after
// a blank) is no part of a name, and would be lost when the name is written
// first in a file and read again.
std::string_view TrimName(std::string_view s) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  for (;;) {
    s = TrimBlanks(s);
    if (s.starts_with(kMark)) {
      s.remove_prefix(kMark.size());
    } else if (s.ends_with(kMark)) {
      s.remove_suffix(kMark.size());
    } else {
      return s;
    }
  }
}

// A field's text for a message (valid UTF-8): at most kMaxShownBytes bytes,
// cut at a character boundary, control characters written as escapes so
// that the message stays on one line.
std::string Shown(std::string_view text) {
  std::string_view head = text;
  if (text.size() > static_cast<std::size_t>(kMaxShownBytes)) {
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    head = text.substr(0, cut);
  }
  std::string out;
  for (const char c : head) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned>(c));
    } else {
      out.push_back(c);
    }
  }
  return head.size() < text.size() ? out + "..." : out;
}

// A carriage return that no line feed follows: the line end of old Mac OS
// files, which the scanner reads as text inside a field.
bool HasLoneCarriageReturn(std::string_view text) {
  for (std::size_t p = text.find('\r'); p != std::string_view::npos; p = text.find('\r', p + 1)) {
    if (p + 1 == text.size() || text[p + 1] != '\n') return true;
  }
  return false;
}

std::string LoneCarriageReturnProblem(const std::string& path) {
  return fmt::format("{}: the lines of the file end with a carriage return alone (the line end of old Mac OS "
                     "files); lines must end with LF or CR LF. Convert the file first (for example: "
                     "tr '\\r' '\\n' < {} > converted.csv).",
                     path, path);
}

// A NUL byte has no place in a text file: one in a field means a binary file,
// or text in UTF-16 or UTF-32, read as bytes.
std::string NulByteProblem(std::size_t at) {
  return fmt::format("the value holds a NUL byte (byte {} is 0x00); a CSV data file is UTF-8 text without NUL "
                     "bytes (is it a binary file, or text saved as UTF-16?)",
                     at + 1);
}

std::string Plural(long long n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// "the value is not valid UTF-8 (byte 3 is 0xFF)"
std::string Utf8Problem(std::string_view text, std::size_t bad, std::string_view what) {
  return fmt::format("{} is not valid UTF-8 (byte {} is 0x{:02X})", what, bad + 1,
                     static_cast<unsigned>(static_cast<unsigned char>(text[bad])));
}

std::string ScanProblem(CsvScanError error) {
  switch (error) {
    case CsvScanError::UnterminatedQuote:
      return "the quoted field that begins on this line is not closed before the end of the file";
    case CsvScanError::QuoteInUnquotedField:
      return "a quote inside an unquoted field (a field holding quotes must be quoted as a whole, "
             "each of its quotes doubled)";
    case CsvScanError::TextAfterClosingQuote:
      return "text follows the closing quote of a quoted field";
    case CsvScanError::None:
      break;
  }
  return "the field cannot be read";
}

// The name of the row-name column (an empty first header name): "rowname",
// or "rowname_2", "rowname_3", ... when the header holds that name already.
std::string RowNameColumnName(const std::unordered_map<std::string, int>& seen) {
  std::string name = "rowname";
  for (int k = 2; seen.contains(GetUpperString(name)); ++k) name = fmt::format("rowname_{}", k);
  return name;
}

// The header row, checked.
FileResult<std::vector<std::string>> ScanHeader(CsvTokenizer& tokenizer, const std::string& path) {
  using Result = FileResult<std::vector<std::string>>;
  if (tokenizer.AtEnd())
    return Result::Failure(fmt::format("{}: the file is empty; its first line must name the variables.", path));
  std::vector<std::string> names;
  std::unordered_map<std::string, int> seen; // upper-case name -> column (from 1)
  bool rowNames = false;
  CsvField field;
  for (;;) {
    const int column = static_cast<int>(names.size()) + 1;
    if (!tokenizer.Next(field))
      return Result::Failure(fmt::format("{}, line {}, column {}: {}.", path, tokenizer.ErrorLine(), column,
                                         ScanProblem(tokenizer.Error())));
    const std::string_view name = TrimName(field.fText);
    const std::string where = fmt::format("{}, line {}, column {}", path, field.fLine, column);
    if (HasLoneCarriageReturn(name)) return Result::Failure(LoneCarriageReturnProblem(path));
    if (const std::size_t nul = name.find('\0'); nul != std::string_view::npos)
      return Result::Failure(fmt::format("{}: the variable name holds a NUL byte (byte {} is 0x00); a CSV data file "
                                         "is UTF-8 text without NUL bytes (is it a binary file, or text saved as "
                                         "UTF-16?).",
                                         where, nul + 1));
    if (const std::size_t bad = FindInvalidUtf8(name); bad != std::string_view::npos)
      return Result::Failure(fmt::format("{}: {}.", where, Utf8Problem(name, bad, "the variable name")));
    if (name.empty() && column == 1 && !field.fbEndsRecord) {
      // R's and pandas' row names: named once every other name is known.
      rowNames = true;
      names.emplace_back();
      continue;
    }
    if (name.empty()) return Result::Failure(fmt::format("{}: the variable name is empty.", where));
    if (!VexaVarName::IsValidName(name))
      return Result::Failure(fmt::format(
          "{}: \"{}\" is not a valid variable name (a name begins with a letter, @ or #, goes on with letters, "
          "digits, _, ., @, # or $, does not end with a period, has at most {} bytes and is not a reserved "
          "word such as BY or WITH).",
          where, Shown(name), VexaVarName::kMaxLength));
    const auto [it, inserted] = seen.emplace(GetUpperString(name), column);
    if (!inserted)
      return Result::Failure(fmt::format("{}: the variable name {} repeats {} of column {} (names ignore letter case).",
                                         where, name, names[static_cast<std::size_t>(it->second - 1)], it->second));
    names.emplace_back(name);
    if (field.fbEndsRecord) break;
  }
  if (rowNames) names.front() = RowNameColumnName(seen);
  return Result::Success(std::move(names));
}

enum class ColumnKind {
  Numeric,        // declared numeric
  String,         // declared string
  Inferring,      // undeclared, every field so far a number or empty
  InferredString, // undeclared, a non-number seen: strings collected by a second scan
};

// A fault of an undeclared column that stands only if the column stays
// numeric: its first out-of-range or infinite cell.
struct PendingFault {
  long long fLine = 0;
  std::string fMessage;
};

struct ColumnState {
  ColumnKind fKind = ColumnKind::Inferring;
  int fDeclaredWidth = 0;
  std::vector<double> fvNumbers;
  std::vector<std::string> fvStrings;
  std::size_t fMaxLength = 0; // numbers: longest field; strings: longest value
  int fMaxDecimals = 0;       // numbers: most digits after a decimal point
  std::optional<PendingFault> fPending;
  // An inferred string column: fvStrings holds the values from this row on;
  // the second scan collects those before it into fvEarlier.
  long long fStoredFrom = 0;
  std::vector<std::string> fvEarlier;
};

class CsvDataReader {
 public:
  CsvDataReader(std::string_view bytes, const std::string& path, const CsvOptions& options,
                const CsvByteRelease& release)
      : fBytes(bytes),
        fPath(path),
        fTokenizer(bytes, options.fDelimiter),
        fMissingTokens(options.fvMissingTokens),
        fRelease(release) {}
  // A text read in blocks: the tokenizer gets each block in turn.
  CsvDataReader(CsvRecordBlocks& blocks, const std::string& path, const CsvOptions& options)
      : fPath(path),
        fTokenizer({}, options.fDelimiter),
        fMissingTokens(options.fvMissingTokens),
        fRelease(fNoRelease),
        fpBlocks(&blocks),
        fDelimiter(options.fDelimiter) {}

  DataResult Read(std::span<const CsvColumnDeclaration> declarations);

 private:
  std::string Where(long long line, int column) const {
    return fmt::format("{}, line {}, variable {}", fPath, line, fvNames[static_cast<std::size_t>(column)]);
  }
  std::string ScanFailure(int column) const;
  std::string RaggedFailure(long long line, int fields) const;
  bool FirstBlock(std::string& error);
  bool MoreRecords(std::string& error);
  bool FirstPass(std::string& error);
  bool SecondPass(std::string& error);
  bool TakeField(int column, const CsvField& field, std::string& error);
  bool TakeNumber(ColumnState& state, int column, const CsvField& field, std::string& error);
  std::string NonFiniteFault(int column, const CsvField& field, std::string_view text, NumberTextKind kind) const;
  bool PendingFaults(std::string& error);
  bool TakeString(ColumnState& state, int column, const CsvField& field, std::string& error);
  void NoteNumberShape(ColumnState& state, std::string_view text);
  DataResult Build();

  std::string_view fBytes;
  const std::string& fPath;
  CsvTokenizer fTokenizer;
  CsvMissingTokens fMissingTokens;
  CsvTokenizer::Mark fDataStart{};
  // The bytes a scan has finished with are handed back in steps of this size.
  static constexpr std::size_t kReleaseStep = std::size_t{8} << 20;
  const CsvByteRelease fNoRelease; // for a text read in blocks: nothing to hand back
  const CsvByteRelease& fRelease;
  std::size_t fReleasedTo = 0;
  // Hands back what a scan that has reached `pos` has finished with.
  void ReleaseUpTo(std::size_t pos) {
    if (!fRelease || pos < fReleasedTo + kReleaseStep) return;
    fRelease(fReleasedTo, pos);
    fReleasedTo = pos;
  }
  void StartScan(std::size_t pos) { fReleasedTo = pos; }
  std::size_t CountLines();
  std::vector<std::string> fvNames;
  std::vector<ColumnState> fvColumns;
  CsvRecordBlocks* fpBlocks = nullptr; // the blocks of a text read in pieces, or null
  char fDelimiter = ',';
  long long fRow = 0; // the data row being read (from 0)
};

// A text read in blocks: the tokenizer starts on the first block (a byte-
// order mark at its start is skipped). An empty text gives an empty block.
bool CsvDataReader::FirstBlock(std::string& error) {
  std::string_view block;
  if (const FileStatus read = fpBlocks->Next(block); !read.Ok()) {
    error = read.Error();
    return false;
  }
  fTokenizer = CsvTokenizer(block, fDelimiter);
  return true;
}

// True when another record follows, in this block or in the next ones; false
// at the end of the text, or on a fault of the source (`error` then says it).
bool CsvDataReader::MoreRecords(std::string& error) {
  while (fTokenizer.AtEnd()) {
    if (fpBlocks == nullptr) return false;
    std::string_view block;
    if (const FileStatus read = fpBlocks->Next(block); !read.Ok()) {
      error = read.Error();
      return false;
    }
    if (block.empty()) return false;
    fTokenizer.Continue(block);
  }
  return true;
}

std::string CsvDataReader::ScanFailure(int column) const {
  if (column < static_cast<int>(fvNames.size()))
    return fmt::format("{}: {}.", Where(fTokenizer.ErrorLine(), column), ScanProblem(fTokenizer.Error()));
  return fmt::format("{}, line {}: {}.", fPath, fTokenizer.ErrorLine(), ScanProblem(fTokenizer.Error()));
}

std::string CsvDataReader::RaggedFailure(long long line, int fields) const {
  const int n = static_cast<int>(fvNames.size());
  std::string message = fmt::format("{}, line {}: the row has {} but the header names {}", fPath, line,
                                    Plural(fields, "field", "fields"), Plural(n, "variable", "variables"));
  if (fields < n) message += fmt::format("; {} has no value", fvNames[static_cast<std::size_t>(fields)]);
  return message + ".";
}

void CsvDataReader::NoteNumberShape(ColumnState& state, std::string_view text) {
  state.fMaxLength = std::max(state.fMaxLength, text.size());
  const void* const dot = std::memchr(text.data(), '.', text.size());
  if (dot == nullptr) return;
  const auto* const first = static_cast<const char*>(dot) + 1;
  const auto* const last = text.data() + text.size();
  int decimals = 0;
  for (const char* p = first; p < last && *p >= '0' && *p <= '9'; ++p) ++decimals;
  state.fMaxDecimals = std::max(state.fMaxDecimals, decimals);
}

bool CsvDataReader::TakeString(ColumnState& state, int column, const CsvField& field, std::string& error) {
  const std::string_view text = field.fText;
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = fmt::format("{}: {}.", Where(field.fLine, column), NulByteProblem(nul));
    return false;
  }
  if (const std::size_t bad = FindInvalidUtf8(text); bad != std::string_view::npos) {
    error = fmt::format("{}: {}.", Where(field.fLine, column), Utf8Problem(text, bad, "the value"));
    return false;
  }
  if (state.fDeclaredWidth > 0 && text.size() > static_cast<std::size_t>(state.fDeclaredWidth)) {
    error = fmt::format("{}: the value is {} long, more than the width {} that the dictionary declares.",
                        Where(field.fLine, column), Plural(static_cast<long long>(text.size()), "byte", "bytes"),
                        state.fDeclaredWidth);
    return false;
  }
  if (text.size() > static_cast<std::size_t>(kMaxStringWidth)) {
    error = fmt::format("{}: the value is {} bytes long, more than a string variable can hold ({}).",
                        Where(field.fLine, column), text.size(), kMaxStringWidth);
    return false;
  }
  state.fMaxLength = std::max(state.fMaxLength, text.size());
  return true;
}

std::string CsvDataReader::NonFiniteFault(int column, const CsvField& field, std::string_view text,
                                          NumberTextKind kind) const {
  if (kind == NumberTextKind::OutOfRange)
    return fmt::format("{}: the number {} is out of range (no value can exceed about 1.8e308 in magnitude).",
                       Where(field.fLine, column), Shown(text));
  const std::string_view body = text.substr(text.front() == '+' || text.front() == '-' ? 1 : 0);
  const bool infinite = body.front() == 'i' || body.front() == 'I';
  return fmt::format("{}: \"{}\" is {}; a value must be a finite number (to read \"{}\" as missing, list it in "
                     "--na-values).",
                     Where(field.fLine, column), Shown(text), infinite ? "an infinite value" : "not a number",
                     Shown(text));
}

bool CsvDataReader::TakeNumber(ColumnState& state, int column, const CsvField& field, std::string& error) {
  const std::string_view text = TrimBlanks(field.fText);
  if (text.empty() || fMissingTokens.Matches(text)) {
    state.fvNumbers.push_back(MCMV::gMissingValue);
    return true;
  }
  double value = 0.0;
  const NumberTextKind kind = ParseNumberText(text, value);
  if (kind == NumberTextKind::Number) {
    state.fvNumbers.push_back(value);
    NoteNumberShape(state, text);
    return true;
  }
  if (const std::size_t nul = field.fText.find('\0'); nul != std::string_view::npos) {
    error = fmt::format("{}: {}.", Where(field.fLine, column), NulByteProblem(nul));
    return false;
  }
  if (const std::size_t bad = FindInvalidUtf8(field.fText); bad != std::string_view::npos) {
    error = fmt::format("{}: {}.", Where(field.fLine, column), Utf8Problem(field.fText, bad, "the value"));
    return false;
  }
  if (kind == NumberTextKind::OutOfRange || kind == NumberTextKind::NonFinite) {
    if (state.fKind == ColumnKind::Numeric) {
      error = NonFiniteFault(column, field, text, kind);
      return false;
    }
    // An undeclared column: a fault if the column stays numeric, an ordinary
    // value if text turns up further down.
    if (!state.fPending) state.fPending = PendingFault{field.fLine, NonFiniteFault(column, field, text, kind)};
    state.fvNumbers.push_back(MCMV::gMissingValue);
    return true;
  }
  if (state.fKind == ColumnKind::Numeric) {
    const std::string& name = fvNames[static_cast<std::size_t>(column)];
    error = fmt::format("{}: \"{}\" is not a number, but the dictionary declares {} numeric.",
                        Where(field.fLine, column), Shown(field.fText), name);
    return false;
  }
  // Text in an undeclared column: it is a string column after all.
  state.fKind = ColumnKind::InferredString;
  state.fvNumbers = std::vector<double>();
  state.fPending.reset();
  state.fStoredFrom = fRow;
  if (!TakeString(state, column, field, error)) return false;
  // A text read in blocks cannot be scanned again cheaply: its strings are kept from here on.
  if (fpBlocks != nullptr) state.fvStrings.emplace_back(field.fText);
  return true;
}

bool CsvDataReader::TakeField(int column, const CsvField& field, std::string& error) {
  ColumnState& state = fvColumns[static_cast<std::size_t>(column)];
  switch (state.fKind) {
    case ColumnKind::Numeric:
    case ColumnKind::Inferring:
      return TakeNumber(state, column, field, error);
    case ColumnKind::String:
      if (!TakeString(state, column, field, error)) return false;
      state.fvStrings.emplace_back(field.fText);
      return true;
    case ColumnKind::InferredString:
      if (!TakeString(state, column, field, error)) return false;
      if (fpBlocks != nullptr) state.fvStrings.emplace_back(field.fText);
      return true;
  }
  return true;
}

bool CsvDataReader::FirstPass(std::string& error) {
  const int n = static_cast<int>(fvNames.size());
  CsvField field;
  std::string fieldError;
  for (fRow = 0; MoreRecords(error); ++fRow) {
    const long long line = fTokenizer.Line();
    int column = 0;
    fieldError.clear();
    // A faulty field is reported only once the row has been found to have the
    // right length: in a row that is too short or too long, the misplaced
    // values are the consequence, not the fault.
    for (;;) {
      if (!fTokenizer.Next(field)) {
        error = ScanFailure(column);
        return false;
      }
      if (column < n && fieldError.empty()) TakeField(column, field, fieldError);
      ++column;
      if (field.fbEndsRecord) break;
    }
    if (column != n) {
      error = RaggedFailure(line, column);
      return false;
    }
    if (!fieldError.empty()) {
      error = std::move(fieldError);
      return false;
    }
    ReleaseUpTo(fTokenizer.GetMark().fPos);
  }
  if (!error.empty()) return false;
  // A text in memory is scanned again for every string of an inferred column.
  if (fpBlocks == nullptr) {
    for (ColumnState& state : fvColumns) state.fStoredFrom = fRow;
  }
  return PendingFaults(error);
}

bool CsvDataReader::PendingFaults(std::string& error) {
  const PendingFault* first = nullptr;
  for (const ColumnState& state : fvColumns) {
    if (state.fPending && (first == nullptr || state.fPending->fLine < first->fLine)) first = &*state.fPending;
  }
  if (first == nullptr) return true;
  error = first->fMessage;
  return false;
}

bool CsvDataReader::SecondPass(std::string& error) {
  long long rows = 0; // the rows to scan again
  for (const ColumnState& state : fvColumns) {
    if (state.fKind == ColumnKind::InferredString) rows = std::max(rows, state.fStoredFrom);
  }
  if (rows == 0) return true;
  if (fpBlocks != nullptr) {
    if (const FileStatus rewound = fpBlocks->Rewind(); !rewound.Ok()) {
      error = rewound.Error();
      return false;
    }
    if (!FirstBlock(error)) return false;
    // The header, read without fault the first time.
    CsvField header;
    while (fTokenizer.Next(header) && !header.fbEndsRecord) {
    }
  } else {
    fTokenizer.Restore(fDataStart);
    StartScan(fDataStart.fPos);
  }
  CsvField field;
  for (long long row = 0; row < rows && MoreRecords(error); ++row) {
    ReleaseUpTo(fTokenizer.GetMark().fPos);
    int column = 0;
    for (;;) {
      if (!fTokenizer.Next(field)) {
        error = ScanFailure(column);
        return false;
      }
      ColumnState& state = fvColumns[static_cast<std::size_t>(column)];
      if (state.fKind == ColumnKind::InferredString && row < state.fStoredFrom) {
        // Checked by the first pass except for the fields read as numbers
        // before the column showed text; the checks are cheap to repeat.
        if (!TakeString(state, column, field, error)) return false;
        state.fvEarlier.emplace_back(field.fText);
      }
      ++column;
      if (field.fbEndsRecord) break;
    }
  }
  if (!error.empty()) return false;
  for (ColumnState& state : fvColumns) {
    if (state.fvEarlier.empty()) continue;
    if (state.fvStrings.empty()) {
      state.fvStrings = std::move(state.fvEarlier);
    } else {
      state.fvEarlier.insert(state.fvEarlier.end(), std::make_move_iterator(state.fvStrings.begin()),
                             std::make_move_iterator(state.fvStrings.end()));
      state.fvStrings = std::move(state.fvEarlier);
    }
  }
  return true;
}

DataResult CsvDataReader::Build() {
  auto data = std::make_unique<IndependentDataStore>();
  for (std::size_t c = 0; c < fvColumns.size(); ++c) {
    ColumnState& state = fvColumns[c];
    const std::string& name = fvNames[c];
    const bool numeric = state.fKind == ColumnKind::Numeric || state.fKind == ColumnKind::Inferring;
    if (numeric) {
      const int column = data->AddNumericColumn(name, std::move(state.fvNumbers));
      if (column < 0) return DataResult::Failure(fmt::format("{}: variable {} cannot be made.", fPath, name));
      // A format that shows the values as written: the most decimals seen
      // (at most 16), at least 8 characters wide, at most 40.
      const int decimals = std::min(state.fMaxDecimals, 16);
      int width = std::clamp(static_cast<int>(std::min<std::size_t>(state.fMaxLength, 40)), 8, 40);
      width = std::max(width, decimals + 2);
      const VEXA_Format format{VEXA_FormatType::F, width, decimals};
      data->GetVariable(column)->SetFormat(format);
      data->GetVariable(column)->SetWriteFormat(format);
    } else {
      const int width = state.fDeclaredWidth > 0 ? state.fDeclaredWidth
                                                 : std::max(1, static_cast<int>(state.fMaxLength));
      if (data->AddStringColumn(name, width, std::move(state.fvStrings)) < 0)
        return DataResult::Failure(fmt::format("{}: variable {} cannot be made.", fPath, name));
    }
  }
  return DataResult::Success(std::move(data));
}

std::size_t CsvDataReader::CountLines() {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < fBytes.size(); start += kReleaseStep) {
    const std::string_view block = fBytes.substr(start, kReleaseStep);
    lines += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    // The header's bytes stay: the first pass starts right after them.
    if (fRelease && start + block.size() > fDataStart.fPos) fRelease(std::max(start, fDataStart.fPos), start + block.size());
  }
  StartScan(fDataStart.fPos);
  return lines;
}

DataResult CsvDataReader::Read(std::span<const CsvColumnDeclaration> declarations) {
  if (fpBlocks != nullptr) {
    std::string error;
    if (!FirstBlock(error)) return DataResult::Failure(std::move(error));
  }
  auto header = ScanHeader(fTokenizer, fPath);
  if (!header.Ok()) return DataResult::Failure(header.Error());
  fvNames = std::move(header.Value());
  fDataStart = fTokenizer.GetMark();
  if (!declarations.empty() && declarations.size() != fvNames.size())
    return DataResult::Failure(fmt::format("{}: {} column declarations for {}.", fPath, declarations.size(),
                                           Plural(static_cast<long long>(fvNames.size()), "variable", "variables")));

  // Room for every case at once: the number of line ends bounds the rows
  // (a text read in blocks is not counted first: its columns grow).
  const std::size_t rows = fpBlocks == nullptr ? CountLines() + 1 : 0;
  fvColumns.resize(fvNames.size());
  for (std::size_t c = 0; c < fvColumns.size(); ++c) {
    ColumnState& state = fvColumns[c];
    if (!declarations.empty()) {
      const CsvColumnDeclaration& d = declarations[c];
      if (d.fType) state.fKind = *d.fType == VEXA_VarType::Numeric ? ColumnKind::Numeric : ColumnKind::String;
      state.fDeclaredWidth = d.fStringWidth;
    }
    if (state.fKind == ColumnKind::String) {
      state.fvStrings.reserve(rows);
    } else {
      state.fvNumbers.reserve(rows);
    }
  }

  std::string error;
  if (!FirstPass(error) || !SecondPass(error)) return DataResult::Failure(std::move(error));
  return Build();
}

} // namespace

FileStatus CheckCsvDelimiter(char delimiter) {
  const auto c = static_cast<unsigned char>(delimiter);
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c >= 0x80 || c == 0 || alnum || std::strchr("\".+-\r\n", delimiter) != nullptr)
    return FileStatus::Failure(
        "The delimiter must be one ASCII character other than a letter, a digit, a quote, '.', '+', '-' or a "
        "line end.");
  return FileStatus::Success();
}

FileResult<std::vector<std::string>> ReadCsvHeader(std::string_view bytes, const std::string& path,
                                                   const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok())
    return FileResult<std::vector<std::string>>::Failure(ok.Error());
  CsvTokenizer tokenizer(bytes, options.fDelimiter);
  return ScanHeader(tokenizer, path);
}

FileResult<std::unique_ptr<IndependentDataStore>> ReadCsvData(std::string_view bytes, const std::string& path,
                                                              const CsvOptions& options,
                                                              std::span<const CsvColumnDeclaration> declarations,
                                                              const CsvByteRelease& release) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  CsvDataReader reader(bytes, path, options, release);
  return reader.Read(declarations);
}

FileResult<std::vector<std::string>> ReadCsvHeader(CsvTextSource& source, const std::string& path,
                                                   const CsvOptions& options) {
  using Result = FileResult<std::vector<std::string>>;
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return Result::Failure(ok.Error());
  CsvRecordBlocks blocks(source);
  std::string_view block;
  if (const FileStatus read = blocks.Next(block); !read.Ok()) return Result::Failure(read.Error());
  CsvTokenizer tokenizer(block, options.fDelimiter);
  auto header = ScanHeader(tokenizer, path);
  if (const FileStatus rewound = source.Rewind(); !rewound.Ok()) return Result::Failure(rewound.Error());
  return header;
}

FileResult<std::unique_ptr<IndependentDataStore>> ReadCsvData(CsvTextSource& source, const std::string& path,
                                                              const CsvOptions& options,
                                                              std::span<const CsvColumnDeclaration> declarations,
                                                              std::size_t blockSize) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  CsvRecordBlocks blocks(source, blockSize);
  CsvDataReader reader(blocks, path, options);
  return reader.Read(declarations);
}
