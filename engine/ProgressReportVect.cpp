/*
 * Implements the keyed report as three vectors of key and value pairs. Every getter and setter
 * goes through one linear search for the first entry whose key matches. A getter falls back to -1,
 * the missing value or null. A setter overwrites the entry it finds or appends a new one.
 */
#include "engine/ProgressReportVect.h"

#include <algorithm>

#include "host/math/MCMV.h"

namespace QVR {
namespace {

template <typename Table>
auto FindKey(Table& table, std::string_view key) {
  return std::find_if(table.begin(), table.end(),
                      [key](const auto& entry) { return entry.first == key; });
}

template <typename Table, typename Value>
void Store(Table& table, std::string_view key, const Value& value) {
  // Overwriting in place keeps one entry per key, so a report refilled every iteration does not
  // grow; only a new key is copied into an owned string.
  const auto it = FindKey(table, key);
  if (it != table.end()) {
    it->second = value;
  } else {
    table.emplace_back(std::string(key), value);
  }
}

} // namespace

int32_t ProgressReportVect::GetIntValue(std::string_view key) const {
  const auto it = FindKey(fvIntValues, key);
  return it != fvIntValues.end() ? it->second : -1;
}

double ProgressReportVect::GetDoubleValue(std::string_view key) const {
  const auto it = FindKey(fvDoubleValues, key);
  return it != fvDoubleValues.end() ? it->second : MCMV::gMissingValue;
}

const std::vector<double>* ProgressReportVect::GetVectorValue(std::string_view key) const {
  const auto it = FindKey(fvVectorValues, key);
  return it != fvVectorValues.end() ? &it->second : nullptr;
}

void ProgressReportVect::SetIntValue(std::string_view key, int32_t value) {
  Store(fvIntValues, key, value);
}

void ProgressReportVect::SetDoubleValue(std::string_view key, double value) {
  Store(fvDoubleValues, key, value);
}

void ProgressReportVect::SetVectorValue(std::string_view key, const std::vector<double>& value) {
  Store(fvVectorValues, key, value);
}

} // namespace QVR
