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

#include <cstdint>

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
};

// A record stream that can be read again from the first record.
class MultiPassRecordIter : public RecordIterator {
 public:
  // Starts a new pass at the first record; false when the source refuses
  // (for instance a record file that can no longer be opened).
  virtual bool NewPass() = 0;
};

} // namespace MCCommon
