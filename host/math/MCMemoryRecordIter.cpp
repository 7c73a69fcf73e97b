/*
 * Serves the held records in order by position; an injected failure halts the pass until NewPass,
 * which rewinds, clears the reason and counts the pass.
 */
#include "host/math/MCMemoryRecordIter.h"

namespace MCCommon {

bool MemoryRecordIter::HasMore() {
  return fFailReason == kFailNone && fPosition < static_cast<int>(fvRecords.size());
}

const Record* MemoryRecordIter::Next() {
  if (!HasMore()) return nullptr;
  // The failing record is not consumed, so HasMore stays false through fFailReason.
  if (fPosition == fFailAt) {
    fFailReason = kFailCouldNotRead;
    return nullptr;
  }
  return &fvRecords[static_cast<std::size_t>(fPosition++)];
}

bool MemoryRecordIter::NewPass() {
  if (fbRefuseNewPass) return false;
  fPosition = 0;
  fFailReason = kFailNone;
  ++fNPasses;
  return true;
}

} // namespace MCCommon
