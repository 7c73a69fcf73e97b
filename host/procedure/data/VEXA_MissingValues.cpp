/*
 * Validates the numeric range, and tests a value against the discrete values first and then
 * against the closed range, which only numbers can fall in.
 */
#include "host/procedure/data/VEXA_MissingValues.h"

#include <cmath>

bool VEXA_MissingValues::SetRange(double low, double high) {
  if (std::isnan(low) || std::isnan(high) || low > high) return false;
  fRange = std::make_pair(low, high);
  return true;
}

bool VEXA_MissingValues::IsUserMissing(const OBS& value) const {
  if (value.IsSystemMissing()) return false;
  for (const OBS& d : fvDiscrete) {
    if (d == value) return true;
  }
  return fRange && !value.IsString() && value.GetNumber() >= fRange->first && value.GetNumber() <= fRange->second;
}
