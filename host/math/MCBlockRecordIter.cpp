/*
 * Serves fixed-width records from one vector. fPosition is the cursor that Take advances for
 * single, copied and in-place reads, and NewPass rewinds it to 0.
 */
#include "host/math/MCBlockRecordIter.h"

#include <algorithm>
#include <utility>

namespace MCCommon {

// Example: 10 values of width 3 give 3 records; the tenth value is never read.
BlockRecordIter::BlockRecordIter(int width, std::vector<double> values)
    : fWidth(width > 0 ? width : 0),
      fvValues(std::move(values)),
      fNRecords(fWidth > 0 ? static_cast<std::int64_t>(fvValues.size()) / fWidth : 0),
      fRecord(fWidth) {}

std::int64_t BlockRecordIter::Take(std::int64_t maxRecords, const double*& first) {
  const std::int64_t n = std::clamp<std::int64_t>(fNRecords - fPosition, 0, std::max<std::int64_t>(maxRecords, 0));
  // The pointer is formed even when n is 0; callers read only n records from it.
  first = fvValues.data() + static_cast<std::size_t>(fPosition) * static_cast<std::size_t>(fWidth);
  fPosition += n;
  return n;
}

const Record* BlockRecordIter::Next() {
  const double* first = nullptr;
  if (Take(1, first) == 0) return nullptr;
  std::copy_n(first, fWidth, fRecord.Values().begin());
  return &fRecord;
}

std::int64_t BlockRecordIter::NextRecords(std::int64_t maxRecords, std::vector<double>& values,
                                          std::vector<std::size_t>& ends) {
  const double* first = nullptr;
  const std::int64_t n = Take(maxRecords, first);
  const std::size_t start = values.size();
  const auto width = static_cast<std::size_t>(fWidth);
  values.insert(values.end(), first, first + static_cast<std::size_t>(n) * width);
  // The ends are offsets into the whole vector, so they follow any values it held before.
  for (std::int64_t i = 1; i <= n; ++i) ends.push_back(start + static_cast<std::size_t>(i) * width);
  return n;
}

std::int64_t BlockRecordIter::NextRecordsInPlace(std::int64_t maxRecords, const double*& values, int& width) {
  if (!fbInPlace) return -1;
  const std::int64_t n = Take(maxRecords, values);
  width = fWidth;
  return n;
}

bool BlockRecordIter::NewPass() {
  fPosition = 0;
  return true;
}

} // namespace MCCommon
