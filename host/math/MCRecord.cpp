/*
 * Bounds-checked access to a record's values; out-of-range reads give missing, and writes are
 * dropped.
 */
#include "host/math/MCRecord.h"

#include "host/math/MCMV.h"

namespace MCCommon {

double Record::Get(int index) const {
  if (index < 0 || index >= Size()) return MCMV::gMissingValue;
  return fvValues[static_cast<std::size_t>(index)];
}

void Record::Set(int index, double value) {
  if (index < 0 || index >= Size()) return;
  fvValues[static_cast<std::size_t>(index)] = value;
}

// A negative size empties the record.
void Record::Resize(int size, double value) {
  fvValues.resize(static_cast<std::size_t>(size > 0 ? size : 0), value);
}

} // namespace MCCommon
