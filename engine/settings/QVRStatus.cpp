/*
 * Implements the bounds-checked detail accessors, equality and warning collection of a status.
 * AddWarning finds duplicates with std::find, which uses operator==, so a warning is dropped only
 * when its code, severity and all six details match an entry already in the list.
 */
#include "engine/settings/QVRStatus.h"

#include <algorithm>

#include "host/math/MCMV.h"

namespace QVR {
namespace {

// All four accessors share this check, so only 0, 1 and 2 pass; -1 or 3 reads a default or is
// refused.
bool InRange(int i) { return i >= 0 && i < QVRStatus::kNParams; }

} // namespace

int32_t QVRStatus::GetIntParam(int i) const {
  return InRange(i) ? fvIntParams[static_cast<size_t>(i)] : 0;
}

double QVRStatus::GetDoubleParam(int i) const {
  return InRange(i) ? fvDoubleParams[static_cast<size_t>(i)] : MCMV::gMissingValue;
}

bool QVRStatus::SetIntParam(int i, int32_t value) {
  if (!InRange(i)) return false;
  fvIntParams[static_cast<size_t>(i)] = value;
  return true;
}

bool QVRStatus::SetDoubleParam(int i, double value) {
  if (!InRange(i)) return false;
  fvDoubleParams[static_cast<size_t>(i)] = value;
  return true;
}

bool QVRStatus::operator==(const QVRStatus& other) const {
  if (fCode != other.fCode || fSeverity != other.fSeverity || fvIntParams != other.fvIntParams) {
    return false;
  }
  for (int i = 0; i < kNParams; ++i) {
    if (!(fvDoubleParams[static_cast<size_t>(i)] == other.fvDoubleParams[static_cast<size_t>(i)])) {
      return false;
    }
  }
  return true;
}

void AddWarning(const QVRStatus& status, QVRWarningList& list) {
  if (!status.IsWarning()) return;
  // The duplicate search is linear in the list's length.
  if (std::find(list.begin(), list.end(), status) != list.end()) return;
  list.push_back(status);
}

} // namespace QVR
