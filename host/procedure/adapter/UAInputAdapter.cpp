/*
 * Turns the cases of the data store into encoded records for one split group at a time. The
 * constructor builds a ColumnReader for each record column from the variable specs. SetSplitFile
 * cuts the cases into runs of equal split values and gives each run its own category tables and
 * collection state. A pass calls BeginPass to take the column views, then EncodeCase for each row;
 * it checks weight, missing values and categories and, while collecting, adds new categories once
 * a case is accepted. TallyMissing and FindRepeatedCases go over a group again to report left-out
 * and repeated cases.
 */
#include "host/procedure/adapter/UAInputAdapter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/math/MCMV.h"
#include "host/procedure/data/IndependentDataStore.h"

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

const std::vector<OBS> kNoValues;
const OBS kMissing;
const UASplitCounts kNoCounts;

} // namespace

// How one record column reads its variable: the column's view of the data
// and the variable's user-missing values in a form that is tested without
// building a data value (and so without allocating).
struct UAInputAdapter::ColumnReader {
  int fVEXAIndex = -1;
  UAVarKind fKind = UAVarKind::Scale;
  bool fbUserMissingValid = false;
  int fCatPosition = -1;
  bool fbString = false;
  // Views of the store's columns, taken by BeginPass; only the one matching fbString is read.
  std::span<const double> fvNumbers;
  std::span<const std::string> fvStrings;
  std::vector<double> fvMissingNumbers;
  std::vector<std::string> fvMissingStrings;
  bool fbRange = false;
  double fRangeLow = 0.0;
  double fRangeHigh = 0.0;

  // A number is user-missing when it equals a listed value or lies within the range, bounds
  // included.
  bool IsUserMissing(double v) const {
    for (const double m : fvMissingNumbers) {
      if (m == v) return true;
    }
    return fbRange && v >= fRangeLow && v <= fRangeHigh;
  }
  bool IsUserMissing(std::string_view s) const {
    for (const std::string& m : fvMissingStrings) {
      if (m == s) return true;
    }
    return false;
  }
  // A missing value for this column: system-missing always, user-missing
  // unless the column takes user-missing values as categories.
  bool IsMissing(double v) const {
    return MCMV::IsMissing(v) || (!fbUserMissingValid && IsUserMissing(v));
  }
  // Strings have listed values only, with no range. They are compared trimmed, since the
  // constructor stores them trimmed and the callers pass trimmed text.
  bool IsMissing(std::string_view s) const { return !fbUserMissingValid && IsUserMissing(s); }
};

UAInputAdapter::UAInputAdapter(const IndependentDataStore& data, const UAVarValidSpecs& specs)
    : fData(data), fSpecs(specs) {
  for (const UARecordVar& var : specs.GetRecordVars()) {
    ColumnReader reader;
    reader.fVEXAIndex = var.fVEXAIndex;
    reader.fKind = var.fKind;
    reader.fbUserMissingValid = var.fbUserMissingValid;
    // A negative position means the column has no category table, as CatOf reads it.
    reader.fCatPosition = specs.GetRecordCatVar(static_cast<int>(fvColumns.size()));
    const VEXA_Variable* variable = data.GetVariable(var.fVEXAIndex);
    if (variable == nullptr) {
      // A variable the store lacks makes the whole adapter unreadable: EncodeCase then refuses
      // every case, and TallyMissing returns an empty tally.
      fbReadable = false;
    } else {
      reader.fbString = !variable->IsNumeric();
      const VEXA_MissingValues& missing = variable->GetMissingValues();
      for (const OBS& m : missing.GetDiscrete()) {
        if (m.IsString()) {
          reader.fvMissingStrings.emplace_back(TrimRight(m.GetString()));
        } else {
          reader.fvMissingNumbers.push_back(m.GetNumber());
        }
      }
      if (missing.GetRange()) {
        reader.fbRange = true;
        reader.fRangeLow = missing.GetRange()->first;
        reader.fRangeHigh = missing.GetRange()->second;
      }
    }
    fvColumns.push_back(std::move(reader));
  }
  // There is one entry per column, so EncodeCase can list pending categories without allocating.
  fvPending.resize(fvColumns.size());
  // The adapter starts with a single group holding all cases.
  SetSplitFile({});
}

UAInputAdapter::~UAInputAdapter() = default;

bool UAInputAdapter::SetSplitFile(std::vector<int> splitVars) {
  // An unknown split variable leaves the previous split and categories unchanged.
  for (const int v : splitVars) {
    if (fData.GetVariable(v) == nullptr) return false;
  }
  fvSplitVars = std::move(splitVars);
  const long long n = fData.CaseCount();
  fvSplitStarts.assign(1, 0);
  if (fvSplitVars.empty()) {
    fvSplitStarts.push_back(n);  // one group, even when it is empty
  } else if (n > 0) {
    for (long long row = 1; row < n; ++row) {
      if (!SameSplitValues(row - 1, row)) fvSplitStarts.push_back(row);
    }
    fvSplitStarts.push_back(n);
  }
  ResetCategories();
  return true;
}

bool UAInputAdapter::SameSplitValues(long long a, long long b) const {
  for (const int v : fvSplitVars) {
    // Numbers compare exactly; strings compare with trailing blanks ignored.
    if (fData.GetVariable(v)->IsNumeric()) {
      if (fData.GetNumericValue(a, v) != fData.GetNumericValue(b, v)) return false;
    } else if (TrimRight(fData.GetStringValue(a, v)) != TrimRight(fData.GetStringValue(b, v))) {
      return false;
    }
  }
  return true;
}

// Every group gets its own copy of empty tables, one for each categorical column, with that
// column's string type. Collected categories and counts are dropped, and the current group goes
// back to 0.
void UAInputAdapter::ResetCategories() {
  const auto nGroups = static_cast<std::size_t>(GetSplitCount());
  std::vector<UACatVarAdapter> empty;
  for (const ColumnReader& c : fvColumns) {
    if (c.fCatPosition >= 0) empty.emplace_back(c.fbString);
  }
  fvSplitCats.assign(nGroups, empty);
  fvCollected.assign(nGroups, 0);
  fvCounts.assign(nGroups, UASplitCounts{});
  fCurrentSplit = 0;
}

std::vector<OBS> UAInputAdapter::GetSplitValues(int split) const {
  std::vector<OBS> values;
  // The values come from the group's first row; a group that is out of range or has no rows gives
  // none.
  if (split < 0 || split >= GetSplitCount() || GetSplitBegin(split) >= GetSplitEnd(split)) return values;
  const long long row = GetSplitBegin(split);
  for (const int v : fvSplitVars) {
    values.push_back(fData.GetVariable(v)->IsNumeric() ? OBS::Numeric(fData.GetNumericValue(row, v))
                                                       : OBS::String(TrimRight(fData.GetStringValue(row, v))));
  }
  return values;
}

long long UAInputAdapter::GetSplitBegin(int split) const {
  // Out of range gives 0, so a loop from begin to end over a bad group runs over no row.
  if (split < 0 || split >= GetSplitCount()) return 0;
  return fvSplitStarts[static_cast<std::size_t>(split)];
}

long long UAInputAdapter::GetSplitEnd(int split) const {
  if (split < 0 || split >= GetSplitCount()) return 0;
  return fvSplitStarts[static_cast<std::size_t>(split) + 1];
}

void UAInputAdapter::SetCurrentSplit(int split) {
  if (split >= 0 && split < GetSplitCount()) fCurrentSplit = split;
}

UACatVarAdapter* UAInputAdapter::CatOf(int recIndex) {
  const int position = fSpecs.GetRecordCatVar(recIndex);
  // The category tables are those of the current group, so the same record index reads another
  // group's categories after SetCurrentSplit.
  if (position < 0 || fCurrentSplit >= GetSplitCount()) return nullptr;
  return &fvSplitCats[static_cast<std::size_t>(fCurrentSplit)][static_cast<std::size_t>(position)];
}

const UACatVarAdapter* UAInputAdapter::CatOf(int recIndex) const {
  return const_cast<UAInputAdapter*>(this)->CatOf(recIndex);
}

const UACatVarAdapter* UAInputAdapter::GetCatAdapter(int vexaIndex) const {
  return CatOf(fSpecs.GetRecVarIndex(vexaIndex));
}

const UACatVarAdapter* UAInputAdapter::GetCatRecAdapter(int recIndex) const { return CatOf(recIndex); }

const OBS& UAInputAdapter::DecodeCatValue(int recIndex, int code) const {
  const UACatVarAdapter* cats = CatOf(recIndex);
  return cats == nullptr ? kMissing : cats->Decode(code);
}

int UAInputAdapter::EncodeRecordCatValue(int recIndex, const OBS& value) const {
  const UACatVarAdapter* cats = CatOf(recIndex);
  return cats == nullptr ? -1 : cats->Encode(value);
}

bool UAInputAdapter::ReorderRecordCats(int recIndex, UACatOrder order) {
  UACatVarAdapter* cats = CatOf(recIndex);
  if (cats == nullptr) return false;
  cats->Reorder(order);
  return true;
}

const std::vector<OBS>& UAInputAdapter::GetRecordCatObs(int recIndex) const {
  const UACatVarAdapter* cats = CatOf(recIndex);
  return cats == nullptr ? kNoValues : cats->Values();
}

int UAInputAdapter::GetRecordCatVarSize(int recIndex) const {
  const UACatVarAdapter* cats = CatOf(recIndex);
  return cats == nullptr ? 0 : cats->Size();
}

void UAInputAdapter::BeginPass() {
  // The rows a pass may read are the fewest of the case count and each column view's length, so a
  // shorter view is never read past. EncodeCase treats rows beyond that as unreadable.
  fNViewRows = fData.CaseCount();
  for (ColumnReader& c : fvColumns) {
    c.fvNumbers = fData.NumericColumn(c.fVEXAIndex);
    c.fvStrings = fData.StringColumn(c.fVEXAIndex);
    const auto size = static_cast<long long>(c.fbString ? c.fvStrings.size() : c.fvNumbers.size());
    if (size < fNViewRows) fNViewRows = size;
  }
}

UACaseStatus UAInputAdapter::EncodeCase(long long row, std::span<double> values, bool collect) {
  if (!fbReadable || row < 0 || row >= fNViewRows) return UACaseStatus::Unreadable;
  const auto r = static_cast<std::size_t>(row);
  const int weight = fSpecs.GetWeightRecIndex();
  if (weight >= 0) {
    // Frequency weights count cases: a weight is rounded to the nearest whole
    // number (halves away from zero), and a case that counts for nothing (or
    // for an infinite number of cases) is dropped.
    const ColumnReader& c = fvColumns[static_cast<std::size_t>(weight)];
    if (c.fbString || c.IsMissing(c.fvNumbers[r])) return UACaseStatus::BadWeight;
    const double w = std::round(c.fvNumbers[r]);
    // Example: weights of 0.4 and -3 round to below 1 and are dropped, while 2.5 counts as 3. NaN
    // fails the >= test too. The weight is checked before any other column, so a bad weight
    // outranks a missing value.
    if (!(w >= 1.0) || std::isinf(w)) return UACaseStatus::BadWeight;
    values[static_cast<std::size_t>(weight)] = w;
  }

  if (fCurrentSplit >= GetSplitCount()) return UACaseStatus::Unreadable;
  std::vector<UACatVarAdapter>& groupCats = fvSplitCats[static_cast<std::size_t>(fCurrentSplit)];
  int nPending = 0;
  for (std::size_t col = 0; col < fvColumns.size(); ++col) {
    const ColumnReader& c = fvColumns[col];
    switch (c.fKind) {
      case UAVarKind::FrequencyWeight:
        break;
      case UAVarKind::Scale: {
        // A string variable in a scale column has no number to use.
        if (c.fbString) return UACaseStatus::Missing;
        const double v = c.fvNumbers[r];
        if (c.IsMissing(v)) return UACaseStatus::Missing;
        values[col] = v;
        break;
      }
      case UAVarKind::Categorical: {
        const UACatVarAdapter& catVar = groupCats[static_cast<std::size_t>(c.fCatPosition)];
        int code = -1;
        if (c.fbString) {
          const std::string_view s = TrimRight(c.fvStrings[r]);
          if (c.IsMissing(s)) return UACaseStatus::Missing;
          code = catVar.Find(s);
        } else {
          const double v = c.fvNumbers[r];
          if (c.IsMissing(v)) return UACaseStatus::Missing;
          code = catVar.Find(v);
        }
        if (code < 0) {
          if (!collect) return UACaseStatus::NotInCategories;
          // A provisional code; it becomes the category's code once the case is used.
          code = catVar.Size();
          // The provisional code equals what Add will assign, since a new value always gets code
          // Size(). The value itself is added only below, once the case has passed IsValidCase, so
          // rejected cases leave no categories behind.
          fvPending[static_cast<std::size_t>(nPending++)] = static_cast<int>(col);
        }
        values[col] = static_cast<double>(code);
        break;
      }
    }
  }
  if (!IsValidCase(values)) return UACaseStatus::Invalid;
  for (int p = 0; p < nPending; ++p) {
    const ColumnReader& c = fvColumns[static_cast<std::size_t>(fvPending[static_cast<std::size_t>(p)])];
    UACatVarAdapter& catVar = groupCats[static_cast<std::size_t>(c.fCatPosition)];
    if (c.fbString) {
      catVar.Add(c.fvStrings[r]);
    } else {
      catVar.Add(c.fvNumbers[r]);
    }
  }
  return UACaseStatus::Valid;
}

// Counts, for one group, the cases dropped for a bad weight and, for each variable, the cases with
// a missing value in any of its columns. It reads the store directly, so it needs no BeginPass.
// Values outside the categories are not counted.
UAMissingTally UAInputAdapter::TallyMissing(int split) const {
  UAMissingTally tally;
  if (!fbReadable || split < 0 || split >= GetSplitCount()) return tally;
  // One entry per variable, though a variable may fill several record columns.
  std::vector<int> entryOf(fvColumns.size(), -1);
  std::vector<int> variables;
  for (std::size_t col = 0; col < fvColumns.size(); ++col) {
    const ColumnReader& c = fvColumns[col];
    if (c.fKind == UAVarKind::FrequencyWeight) continue;
    // Example: a variable filling columns 2 and 5 gets one entry, and the counted flags make a
    // case missing in both count once.
    for (std::size_t e = 0; e < variables.size() && entryOf[col] < 0; ++e) {
      if (variables[e] == c.fVEXAIndex) entryOf[col] = static_cast<int>(e);
    }
    if (entryOf[col] < 0) {
      entryOf[col] = static_cast<int>(variables.size());
      variables.push_back(c.fVEXAIndex);
      tally.fvNMissing.emplace_back(fData.GetVariable(c.fVEXAIndex)->GetName().str(), 0);
    }
  }
  const int weight = fSpecs.GetWeightRecIndex();
  std::vector<char> counted(variables.size(), 0);  // a case counts once per variable
  for (long long row = GetSplitBegin(split); row < GetSplitEnd(split); ++row) {
    ++tally.fNCases;
    std::fill(counted.begin(), counted.end(), 0);
    if (weight >= 0) {
      const ColumnReader& c = fvColumns[static_cast<std::size_t>(weight)];
      const double w = c.fbString ? MCMV::gMissingValue : fData.GetNumericValue(row, c.fVEXAIndex);
      if (c.fbString || c.IsMissing(w) || !(std::round(w) >= 1.0) || std::isinf(w)) {
        ++tally.fNBadWeight;
        // A case with a bad weight is counted only here, not for its missing values.
        continue;
      }
    }
    for (std::size_t col = 0; col < fvColumns.size(); ++col) {
      const ColumnReader& c = fvColumns[col];
      if (c.fKind == UAVarKind::FrequencyWeight) continue;
      bool missing = false;
      if (c.fbString) {
        // A string variable read as a number has no usable value.
        missing = c.fKind == UAVarKind::Scale || c.IsMissing(TrimRight(fData.GetStringValue(row, c.fVEXAIndex)));
      } else {
        missing = c.IsMissing(fData.GetNumericValue(row, c.fVEXAIndex));
      }
      const auto entry = static_cast<std::size_t>(entryOf[col]);
      if (missing && counted[entry] == 0) {
        counted[entry] = 1;
        ++tally.fvNMissing[entry].second;
      }
    }
  }
  return tally;
}

// Returns the rows of the first two valid cases of a group whose key and within columns hold the
// same encoded values. With runsOnly, the rows seen are forgotten whenever the key changes, so
// only repeats within a run of equal keys count. With key column 0 and within column 1, rows
// (1,7), (1,8), (1,7) give the first and third rows either way. Rows (1,7), (2,7), (1,7) give a
// pair only without runsOnly.
std::optional<std::pair<long long, long long>> UAInputAdapter::FindRepeatedCases(int split,
                                                                                  const std::vector<int>& key,
                                                                                  const std::vector<int>& within,
                                                                                  bool runsOnly) {
  if (split < 0 || split >= GetSplitCount()) return std::nullopt;
  // As side effects, this moves the current group and retakes the column views.
  SetCurrentSplit(split);
  BeginPass();
  std::vector<double> values(fvColumns.size(), 0.0);
  std::map<std::vector<double>, long long> seen;  // key and within values -> first row
  std::vector<double> runKey;
  std::vector<double> both;
  for (long long row = GetSplitBegin(split); row < GetSplitEnd(split); ++row) {
    // Without collection, cases with a value outside the current categories are skipped as well.
    if (EncodeCase(row, values, false) != UACaseStatus::Valid) continue;
    both.clear();
    for (const int c : key) both.push_back(values[static_cast<std::size_t>(c)]);
    if (runsOnly && both != runKey) {
      seen.clear();
      runKey = both;
    }
    for (const int c : within) both.push_back(values[static_cast<std::size_t>(c)]);
    const auto [it, inserted] = seen.try_emplace(both, row);
    if (!inserted) return std::pair{it->second, row};
  }
  return std::nullopt;
}

void UAInputAdapter::FinishCollection(const UASplitCounts& counts) {
  if (fCurrentSplit >= GetSplitCount()) return;
  // Marks the current group as collected and keeps its counts, which IsCollected and
  // GetSplitCounts read back per group.
  fvCollected[static_cast<std::size_t>(fCurrentSplit)] = 1;
  fvCounts[static_cast<std::size_t>(fCurrentSplit)] = counts;
}

bool UAInputAdapter::IsCollected(int split) const {
  return split >= 0 && split < GetSplitCount() && fvCollected[static_cast<std::size_t>(split)] != 0;
}

const UASplitCounts& UAInputAdapter::GetSplitCounts(int split) const {
  if (split < 0 || split >= GetSplitCount()) return kNoCounts;
  return fvCounts[static_cast<std::size_t>(split)];
}
