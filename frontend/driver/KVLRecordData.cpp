/*
 * Passes each progress report's record count to the host's case counter and keeps the last count
 * passed on.
 */
#include "frontend/driver/KVLRecordData.h"

#include "engine/optimizer/QVRReporter.h"

void KVLRecordData::OnProgress(const QVR::ProgressReport& report) {
  const std::int32_t records = report.GetIntValue(QVR::QVRReporter::kRecords);
  if (records < 0) return;  // a report without a record count
  fRecords = records;
  fCounter.CASCTR(records);
}
