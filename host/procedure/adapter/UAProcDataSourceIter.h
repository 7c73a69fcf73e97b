// The procedure's passes over the active data set, one split group at a time.
//
//   iter.NewSplit()      moves to the next group (false when none is left);
//                        the adapter's validity flags are reset there;
//   iter.NewPass()       starts the current group again at its first case;
//   HasMore() / Next()   the used cases of the group as records (the
//                        MCCommon::MultiPassRecordIter protocol), each case
//                        encoded by the input adapter; Current() is the last
//                        record returned;
//   iter.Rewind()        back before the first group (split number -1).
//
// The first complete pass over a group collects its categories and counts
// its cases (UAInputAdapter); later passes encode with the collected codes.
// A last pass (SetLastPass) visits every case of a group, used or not, for
// writing values back to the data set: IsCurrentValid tells which were used,
// and the record of an unused case holds system-missing values.
#pragma once

#include <cstdint>

#include "host/math/MCRecord.h"
#include "host/math/MCRecordIterator.h"
#include "host/procedure/adapter/UAInputAdapter.h"

// What the data set allows before any pass.
enum class UAInitialState {
  Ok,
  NoCases,     // the data set has no case
  ReadFailure  // a registered variable is not in the data set
};

class UAProcDataSourceIter final : public MCCommon::MultiPassRecordIter {
 public:
  // The adapter must outlive the iterator.
  explicit UAProcDataSourceIter(UAInputAdapter& adapter);

  UAInitialState GetInitialState() const;
  UAInputAdapter& GetAdapter() const { return fAdapter; }
  // The procedure's data source: the active data set.
  const IndependentDataStore& GetProcDS() const { return fAdapter.GetData(); }

  bool NewSplit();
  void Rewind();
  // Zero-based number of the current group, -1 before the first.
  int GetSplitNumber() const { return fSplit; }

  void SetLastPass(bool last = true) { fbLastPass = last; }
  bool IsLastPass() const { return fbLastPass; }

  bool NewPass() override;
  bool HasMore() override;
  const MCCommon::Record* Next() override;
  std::int32_t GetFailReason() const override { return fFailReason; }

  // The record last returned by Next(), nullptr before it.
  const MCCommon::Record* Current() const { return fbHasCurrent ? &fRecord : nullptr; }
  // The data-set row of the current record (-1 before the first).
  long long GetCaseIndex() const { return fCurrentRow; }
  bool IsCurrentValid() const { return fbCurrentValid; }
  // How the cases of the current pass fared so far.
  const UASplitCounts& GetPassCounts() const { return fCounts; }

  // A complete pass over the current group (from its first case); returns
  // the number of cases used.
  long long DataPass();

 private:
  void StartPass();
  bool Advance();

  UAInputAdapter& fAdapter;
  MCCommon::Record fRecord;
  UASplitCounts fCounts;
  int fSplit = -1;
  long long fRow = 0;
  long long fEnd = 0;
  long long fCurrentRow = -1;
  std::int32_t fFailReason = MCCommon::kFailNone;
  bool fbCollect = false;
  bool fbReady = false;        // fRecord holds a case not yet returned
  bool fbHasCurrent = false;
  bool fbCurrentValid = false;
  bool fbPassDone = true;
  bool fbLastPass = false;
};
