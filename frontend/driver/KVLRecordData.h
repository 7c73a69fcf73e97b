// The record progress listener: attached to a split's settings while the
// split is fitted, it passes the component's count of records read ("records"
// in each report) to the host's case counter, and resets the counter when it
// is destroyed (the split's fit is over).
#pragma once

#include <cstdint>

#include "engine/ProgressListener.h"
#include "host/procedure/adapter/UACaseCounter.h"

class KVLRecordData final : public QVR::ProgressListener {
 public:
  // The counter must outlive the listener.
  explicit KVLRecordData(UACaseCounter& counter) : fCounter(counter) {}
  ~KVLRecordData() override { fCounter.CASCTR(-1); }
  KVLRecordData(const KVLRecordData&) = delete;
  KVLRecordData& operator=(const KVLRecordData&) = delete;

  void OnProgress(const QVR::ProgressReport& report) override;

  // The last count passed on (-1 before the first report).
  std::int32_t GetRecords() const { return fRecords; }

 private:
  UACaseCounter& fCounter;
  std::int32_t fRecords = -1;
};
