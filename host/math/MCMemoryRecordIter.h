// A multi-pass record stream over records held in memory: what tests (and
// the engine's tests) feed to a component in place of the host's record file.
// Read failures and refused passes can be injected to exercise the callers'
// error paths.
#pragma once

#include <vector>

#include "host/math/MCRecordIterator.h"

namespace MCCommon {

class MemoryRecordIter : public MultiPassRecordIter {
 public:
  MemoryRecordIter() = default;
  explicit MemoryRecordIter(std::vector<Record> records) : fvRecords(std::move(records)) {}

  void AddRecord(Record record) { fvRecords.push_back(std::move(record)); }
  int GetNRecords() const { return static_cast<int>(fvRecords.size()); }
  // Number of passes started so far (the constructor starts the first).
  int GetNPasses() const { return fNPasses; }

  // From now on, reading the record at `index` (0-based within a pass)
  // fails with reason 3; a negative index switches failing off.
  void FailAtRecord(int index) { fFailAt = index; }
  // From now on NewPass() is refused (true) or accepted (false).
  void RefuseNewPass(bool refuse) { fbRefuseNewPass = refuse; }

  bool HasMore() override;
  const Record* Next() override;
  std::int32_t GetFailReason() const override { return fFailReason; }
  bool NewPass() override;

 private:
  std::vector<Record> fvRecords;
  int fPosition = 0;
  int fNPasses = 1;
  int fFailAt = -1;
  std::int32_t fFailReason = kFailNone;
  bool fbRefuseNewPass = false;
};

} // namespace MCCommon
