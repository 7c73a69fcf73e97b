/*
 * Loads a matrix data set and checks its column layout once in Open, which records where the
 * split, RowType_ and first numeric columns lie. FindRow and GetValues use those positions, so
 * they are meaningful only after Open has returned OK. The dictionary beside the file is used only
 * when it is a regular file; otherwise ReadDataSetFile infers the types. FindRow scans for the
 * group's first EST row. GetValues takes the first p numeric values from that row, plus the scale
 * and k from the trailing numeric columns.
 */
#include "frontend/matrixfile/KVLInitialValuesReader.h"

#include <filesystem>

#include "frontend/matrixfile/KVLMatrixLayout.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/parser/ParserStrings.h"

namespace {

namespace L = KVLMatrixLayout;

// A null variable counts as not matching, so the structure checks can probe the next column
// without testing for null first.
bool IsNamed(const VEXA_Variable* v, const char* name) {
  return v != nullptr && AreVarNamesEqualCase(v->GetName().str(), name);
}

bool IsString(const VEXA_Variable* v) { return v != nullptr && !v->IsNumeric(); }

// A split variable of the file against the active data set's.
bool SameVariable(const VEXA_Variable& file, const VEXA_Variable& active) {
  if (!AreVarNamesEqualCase(file.GetName().str(), active.GetName().str())) return false;
  if (file.GetType() != active.GetType()) return false;
  // Strings must agree in width and numbers in display format, so a string of width 8 against one
  // of width 10 is a mismatch.
  if (!active.IsNumeric()) return file.GetStringWidth() == active.GetStringWidth();
  return file.GetFormat() == active.GetFormat();
}

// A column without any value: read without a dictionary it may have been
// typed numeric although it stands for a string.
bool IsEmptyColumn(const IndependentDataStore& data, int column) {
  // The scan stops at the first non-missing value; a column with no rows counts as empty.
  for (const double value : data.NumericColumn(column)) {
    if (!MCMV::IsMissing(value)) return false;
  }
  return true;
}

std::string Trimmed(std::string_view text) {
  // Only trailing blanks go, so "EST  " becomes "EST"; an all-blank or empty text yields npos and
  // becomes the empty string.
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

} // namespace

KVLInitialValuesReader::Result KVLInitialValuesReader::Open(const std::string& path, const IndependentDataStore& active,
                                                            const std::vector<int>& splitVars) {
  // Drops any earlier file, so a failed read leaves no data and FindRow returns -1.
  fpData.reset();
  std::string dictionary = DictionaryPathBeside(path);
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing; any failure clears the path, so
  // the types are inferred.
  if (!std::filesystem::is_regular_file(dictionary, ec)) dictionary.clear();
  auto read = ReadDataSetFile(path, dictionary);
  if (!read.Ok()) {
    fReadError = read.Error();
    return Result::Unreadable;
  }
  fpData = std::move(read.Value());
  const IndependentDataStore& data = *fpData;

  // The split variables lead.
  fNSplitVars = static_cast<int>(splitVars.size());
  if (data.ColumnCount() < fNSplitVars) return Result::SplitMismatch;
  for (int s = 0; s < fNSplitVars; ++s) {
    // Order matters: file column s is compared with the active variable splitVars[s].
    if (!SameVariable(*data.GetVariable(s), *active.GetVariable(splitVars[static_cast<std::size_t>(s)])))
      return Result::SplitMismatch;
  }
  // RowType_, [RowLogit_, ColumnLogit_,] VarName_, then the numbers.
  int column = fNSplitVars;
  if (!IsNamed(data.GetVariable(column), L::kRowType) || !IsString(data.GetVariable(column))) return Result::Structure;
  fRowType = column++;
  // RowLogit_ is optional, but when present ColumnLogit_ must follow it and both must be strings;
  // both are then skipped.
  if (IsNamed(data.GetVariable(column), L::kRowLogit)) {
    if (!IsString(data.GetVariable(column)) || !IsNamed(data.GetVariable(column + 1), L::kColumnLogit) ||
        !IsString(data.GetVariable(column + 1)))
      return Result::Structure;
    column += 2;
  }
  const VEXA_Variable* varName = data.GetVariable(column);
  // A numeric VarName_ is accepted only when every value is missing, which is how an all-empty
  // string column reads without a dictionary.
  if (!IsNamed(varName, L::kVarName) || (varName->IsNumeric() && !IsEmptyColumn(data, column)))
    return Result::Structure;
  fFirstNumeric = ++column;
  if (fFirstNumeric >= data.ColumnCount()) return Result::Structure;
  for (int c = fFirstNumeric; c < data.ColumnCount(); ++c) {
    if (!data.GetVariable(c)->IsNumeric()) return Result::Structure;
  }
  return Result::OK;
}

// Rows that are not EST are skipped before comparing split values; each split value is built as
// numeric or string from the file variable's type. The first matching row wins, and later
// duplicates are ignored. Without split variables, an empty splitValues matches the first EST row.
long long KVLInitialValuesReader::FindRow(const std::vector<OBS>& splitValues) const {
  if (!fpData) return -1;
  const IndependentDataStore& data = *fpData;
  for (long long row = 0; row < data.CaseCount(); ++row) {
    if (!AreStringsEqualCase(Trimmed(data.GetStringValue(row, fRowType)), L::kEstimate)) continue;
    bool same = static_cast<int>(splitValues.size()) == fNSplitVars;
    for (int s = 0; same && s < fNSplitVars; ++s) {
      const OBS& wanted = splitValues[static_cast<std::size_t>(s)];
      const OBS value = data.GetVariable(s)->IsNumeric() ? OBS::Numeric(data.GetNumericValue(row, s))
                                                         : OBS::String(data.GetStringValue(row, s));
      same = value == wanted;
    }
    if (same) return row;
  }
  return -1;
}

bool KVLInitialValuesReader::GetValues(const std::vector<OBS>& splitValues, int p, bool withScale,
                                       bool negativeBinomial, std::vector<double>& values, double& k) const {
  // Cleared first, so every false return leaves values empty or partial and k missing.
  values.clear();
  k = MCMV::gMissingValue;
  const long long row = FindRow(splitValues);
  if (row < 0) return false;
  const IndependentDataStore& data = *fpData;
  const int nNumeric = data.ColumnCount() - fFirstNumeric;
  const auto value = [&](int j) { return data.GetNumericValue(row, fFirstNumeric + j); };
  if (nNumeric < p) return false;
  for (int j = 0; j < p; ++j) values.push_back(value(j));
  // The ancillary columns close the row: the scale, then k for the negative binomial.
  const int kColumn = negativeBinomial ? nNumeric - 1 : -1;
  const int scaleColumn = nNumeric - (negativeBinomial ? 2 : 1);
  if (withScale) {
    if (scaleColumn < p) return false;
    values.push_back(value(scaleColumn));
  }
  // k is read only when its column lies beyond the scale's earliest slot p. With p = 3 this needs
  // nNumeric ≥ 5; otherwise k stays missing.
  if (kColumn >= p + 1) k = value(kColumn);
  // k is not checked here: only the returned parameters and scale must be non-missing.
  for (const double v : values) {
    if (MCMV::IsMissing(v)) return false;
  }
  return true;
}
