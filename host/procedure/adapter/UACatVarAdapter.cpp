/*
 * Maps the distinct values of one categorical column to codes and back. Each new value gets a slot
 * in order of first occurrence and is kept three ways: in fvSlotValues by slot, in the hash map of
 * its type, and in fvValues by code. fvSlotToCode carries each slot to its current code, and
 * Reorder rewrites only that and fvValues, so the slot maps stay valid across renumbering.
 */
#include "host/procedure/adapter/UACatVarAdapter.h"

#include <algorithm>
#include <numeric>

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One key for 0 and -0, which compare equal.
double NumberKey(double value) { return value == 0.0 ? 0.0 : value; }

const OBS kMissing;

// Up to this many categories a scan of the values beats hashing the key.
constexpr std::size_t kScanLimit = 8;

} // namespace

// Numbers are looked up with -0 folded into 0. Small tables compare the slot values directly, and
// larger ones use the hash map, which Add keeps filled at every size. Either way the slot found is
// turned into its current code.
int UACatVarAdapter::Find(double value) const {
  if (fbString) return -1;
  const double key = NumberKey(value);
  if (fvSlotValues.size() <= kScanLimit) {
    for (std::size_t slot = 0; slot < fvSlotValues.size(); ++slot) {
      if (fvSlotValues[slot].GetNumber() == key) return CodeOfSlot(static_cast<int>(slot));
    }
    return -1;
  }
  const auto it = fNumberSlots.find(key);
  return it == fNumberSlots.end() ? -1 : CodeOfSlot(it->second);
}

int UACatVarAdapter::Find(std::string_view value) const {
  if (!fbString) return -1;
  const std::string_view key = TrimRight(value);
  if (fvSlotValues.size() <= kScanLimit) {
    for (std::size_t slot = 0; slot < fvSlotValues.size(); ++slot) {
      if (fvSlotValues[slot].GetString() == key) return CodeOfSlot(static_cast<int>(slot));
    }
    return -1;
  }
  const auto it = fStringSlots.find(key);
  return it == fStringSlots.end() ? -1 : CodeOfSlot(it->second);
}

int UACatVarAdapter::Encode(const OBS& value) const {
  if (value.IsString() != fbString) return -1;
  return fbString ? Find(std::string_view(value.GetString())) : Find(value.GetNumber());
}

// The new value's code is Size(), one past the last code, whatever order Reorder left. For
// example, after 3, 5 and 9 were reordered ascending, a new 4 gets code 3 rather than its sorted
// place.
int UACatVarAdapter::NewSlot(OBS value) {
  const int slot = static_cast<int>(fvSlotValues.size());
  fvSlotValues.push_back(value);
  fvSlotToCode.push_back(Size());
  fvValues.push_back(std::move(value));
  return slot;
}

int UACatVarAdapter::Add(double value) {
  if (fbString) return -1;
  const int code = Find(value);
  if (code >= 0) return code;
  const int slot = NewSlot(OBS::Numeric(NumberKey(value)));
  fNumberSlots.emplace(NumberKey(value), slot);
  return CodeOfSlot(slot);
}

int UACatVarAdapter::Add(std::string_view value) {
  if (!fbString) return -1;
  const int code = Find(value);
  if (code >= 0) return code;
  const std::string_view key = TrimRight(value);
  const int slot = NewSlot(OBS::String(key));
  fStringSlots.emplace(std::string(key), slot);
  return CodeOfSlot(slot);
}

const OBS& UACatVarAdapter::Decode(int code) const {
  if (code < 0 || code >= Size()) return kMissing;
  return fvValues[static_cast<std::size_t>(code)];
}

// Example: slots 0, 1 and 2 hold 5, 3 and 9. Ascending sorts the slots to 1, 0, 2, so code 0 is 3,
// code 1 is 5 and code 2 is 9, and fvSlotToCode becomes 1, 0, 2. Data keeps the slots in order,
// which gives codes in order of first occurrence.
void UACatVarAdapter::Reorder(UACatOrder order) {
  std::vector<int> slots(fvSlotValues.size());
  std::iota(slots.begin(), slots.end(), 0);
  const auto value = [this](int slot) -> const OBS& { return fvSlotValues[static_cast<std::size_t>(slot)]; };
  if (order == UACatOrder::Ascending) {
    std::sort(slots.begin(), slots.end(), [&](int a, int b) { return value(a) < value(b); });
  } else if (order == UACatOrder::Descending) {
    std::sort(slots.begin(), slots.end(), [&](int a, int b) { return value(b) < value(a); });
  }
  for (std::size_t code = 0; code < slots.size(); ++code) {
    fvSlotToCode[static_cast<std::size_t>(slots[code])] = static_cast<int>(code);
    fvValues[code] = value(slots[code]);
  }
}

void UACatVarAdapter::Clear() {
  fNumberSlots.clear();
  fStringSlots.clear();
  fvSlotValues.clear();
  fvSlotToCode.clear();
  fvValues.clear();
}
