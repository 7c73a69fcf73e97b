// The stream of records a component reads. One pass:
//
//   while (it.HasMore()) {
//     const MCCommon::Record* record = it.Next();
//     if (record == nullptr) break;      // GetFailReason() says why
//     ...
//   }
//
// HasMore() is true while records remain; Next() returns the next record, or
// null at the end or when the data could not be read (fail reason 3). The
// record returned stays valid until the next call to Next() or NewPass().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/math/MCRecord.h"

namespace MCCommon {

// Fail reasons reported by GetFailReason().
inline constexpr std::int32_t kFailNone = 0;        // no failure (also: end of data)
inline constexpr std::int32_t kFailCouldNotRead = 3;  // the data could not be read

class RecordIterator {
 public:
  virtual ~RecordIterator() = default;
  virtual bool HasMore() = 0;
  virtual const Record* Next() = 0;
  virtual std::int32_t GetFailReason() const = 0;

  // Up to maxRecords of the next records at once: their values appended to
  // `values` one record after another, and after each record the size of
  // `values` appended to `ends`. Returns the number of records appended;
  // fewer than maxRecords at the end of the data or when a record could not
  // be read (GetFailReason tells which). A record returned by Next() before
  // the call is no longer valid after it. This default reads them one by
  // one; a stream that holds its records in blocks copies whole blocks.
  virtual std::int64_t NextRecords(std::int64_t maxRecords, std::vector<double>& values,
                                   std::vector<std::size_t>& ends) {
    std::int64_t n = 0;
    while (n < maxRecords && HasMore()) {
      const Record* record = Next();
      if (record == nullptr) break;
      const std::span<const double> v = record->Values();
      values.insert(values.end(), v.begin(), v.end());
      ends.push_back(values.size());
      ++n;
    }
    return n;
  }

  // Up to maxRecords of the next records where the stream holds them, without
  // a copy: `values` points at their values, `width` values per record, one
  // record after another, readable and unchanged until the next NewPass or
  // the end of the stream object (so that other threads may read them while
  // the stream goes on). Returns the number of records, fewer than
  // maxRecords at the end of the data or when a record could not be read
  // (GetFailReason tells which); or −1, changing nothing, when the stream does
  // not hold its records that way (NextRecords copies them then). This
  // default: −1.
  virtual std::int64_t NextRecordsInPlace(std::int64_t maxRecords, const double*& values, int& width) {
    (void)maxRecords;
    (void)values;
    (void)width;
    return -1;
  }
};

// A record stream that can be read again from the first record.
class MultiPassRecordIter : public RecordIterator {
 public:
  // Starts a new pass at the first record; false when the source refuses
  // (for instance a record file that can no longer be opened).
  virtual bool NewPass() = 0;
};

} // namespace MCCommon
