// The variables a procedure's records hold. Each registration appends one
// record column (record index = registration order) that takes its value from
// one data-set variable (its data-source index) in one of three treatments:
//
//   Scale        the value itself; a system- or user-missing value makes the
//                case incomplete (listwise deletion);
//   Categorical  the value's category code 0 .. K-1 within the split group;
//                a system-missing value makes the case incomplete, and so does
//                a user-missing value unless the registration declares user-
//                missing values valid categories;
//   the frequency weight (SetWeightVar): the value rounded to a whole number;
//                a missing weight, or one that rounds to 0 or less, drops the case.
//
// A variable may be registered more than once (a subject variable that is
// also a factor, each with its own category order); GetRecVarIndex finds the
// first of its columns. With multiple-record recoding on, the records of a
// split group are stored sorted by the key columns (codes ascending, data
// order kept among equal keys), so that the records of one subject follow
// each other.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/procedure/data/OBS.h"

class VEXA_DataSource;

enum class UAVarKind { Scale, Categorical, FrequencyWeight };

struct UARecordVar {
  int fVEXAIndex = -1;
  UAVarKind fKind = UAVarKind::Scale;
  bool fbUserMissingValid = false;  // categorical only: user-missing values are categories
};

class UAVarValidSpecs {
 public:
  // Appends a record column for data-source variable `vexaIndex` and returns
  // its record index; -1 (nothing registered) for a negative index or a
  // frequency-weight kind (use SetWeightVar).
  int AddVariable(int vexaIndex, UAVarKind kind = UAVarKind::Scale, bool userMissingValid = false);
  // One column per variable, in order; the record indices in the same order.
  std::vector<int> AddVariables(std::span<const int> vexaIndices, UAVarKind kind = UAVarKind::Scale,
                                bool userMissingValid = false);
  // Registers the frequency weight (one per record; a second call is refused
  // with -1) and returns its record index.
  int SetWeightVar(int vexaIndex);
  // Multiple-record recoding: the record columns (categorical ones) by which
  // a split group's records are sorted. Refused (false, nothing changed) when
  // a key is not a registered categorical column; an empty list switches it off.
  bool SetMultRecode(std::vector<int> keyRecIndices);

  int GetNRecordVars() const { return static_cast<int>(fvVars.size()); }
  const std::vector<UARecordVar>& GetRecordVars() const { return fvVars; }
  int GetWeightRecIndex() const { return fWeightRecIndex; }
  bool IsMultRecode() const { return !fvSortKeys.empty(); }
  const std::vector<int>& GetMultRecodeKeys() const { return fvSortKeys; }

  // Data-source index of a record column (-1 out of range).
  int GetVEXAVarIndex(int recIndex) const;
  // First record column of a data-source variable (-1 when not registered).
  int GetRecVarIndex(int vexaIndex) const;
  // Position of a record column among the categorical columns (-1 when the
  // column is not categorical or out of range).
  int GetRecordCatVar(int recIndex) const;
  int GetNCatVars() const { return fNCatVars; }

  // A data value of a record column as a reader sees it: its value label when
  // the variable has one, else the value ("2.5", "North"); empty for a column
  // out of range or the system-missing value.
  std::string ConvertObsToString(const VEXA_DataSource& dictionary, int recIndex, const OBS& value) const;

 private:
  std::vector<UARecordVar> fvVars;
  std::vector<int> fvCatPosition;  // per record column: position among categorical ones, or -1
  std::vector<int> fvSortKeys;
  int fWeightRecIndex = -1;
  int fNCatVars = 0;
};
