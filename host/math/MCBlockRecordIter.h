// Records of one width held one after another in one block of memory (a
// record store built in memory): read one by one, by runs (copied), or in
// place, where the passes of other threads read them without a copy.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math/MCRecordIterator.h"

namespace MCCommon {

class BlockRecordIter final : public MultiPassRecordIter {
 public:
  // `values` holds the records, `width` values each (a width below 1, or
  // values that end inside a record, leave the incomplete record out).
  BlockRecordIter(int width, std::vector<double> values);

  std::int64_t GetNRecords() const { return fNRecords; }
  // Reading in place is on by default; off, NextRecordsInPlace answers −1
  // and a pass copies runs of records, as from a record file.
  void SetInPlace(bool inPlace) { fbInPlace = inPlace; }

  bool HasMore() override { return fPosition < fNRecords; }
  const Record* Next() override;
  std::int64_t NextRecords(std::int64_t maxRecords, std::vector<double>& values,
                           std::vector<std::size_t>& ends) override;
  std::int64_t NextRecordsInPlace(std::int64_t maxRecords, const double*& values, int& width) override;
  std::int32_t GetFailReason() const override { return kFailNone; }
  bool NewPass() override;

 private:
  // Up to maxRecords from the current position: the first one's values and
  // the count (the position moves past them).
  std::int64_t Take(std::int64_t maxRecords, const double*& first);

  int fWidth;
  std::vector<double> fvValues;
  std::int64_t fNRecords;
  std::int64_t fPosition = 0;
  bool fbInPlace = true;
  Record fRecord;
};

} // namespace MCCommon
