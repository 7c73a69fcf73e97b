// A pass over the cases of an IndependentDataStore in data order. Before the
// first NextCase there is no current case; NextCase moves to the next one and
// is false after the last. Reset starts a new pass. Reading a value does no
// work beyond indexing the column; the iterator must not outlive the store.
#pragma once

#include <string_view>

#include "host/procedure/data/IndependentDataStore.h"

class VEXA_InputCaseIterator {
 public:
  explicit VEXA_InputCaseIterator(const IndependentDataStore& data) : fData(data) {}

  bool NextCase() {
    if (fRow < fData.CaseCount()) ++fRow;
    return fRow < fData.CaseCount();
  }
  void Reset() { fRow = -1; }
  // The zero-based index of the current case (-1 before the first).
  long long CaseIndex() const { return fRow; }

  // The current case's value: system-missing (or empty) for a column of the
  // other type, out of range, or when there is no current case.
  double GetNumericValue(int column) const { return fData.GetNumericValue(fRow, column); }
  std::string_view GetStringValue(int column) const { return fData.GetStringValue(fRow, column); }

 private:
  const IndependentDataStore& fData;
  long long fRow = -1;
};
