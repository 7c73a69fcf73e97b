// The categories of one categorical record column within one split group:
// the distinct data values met, each with its category code 0 .. K-1.
//
// Values are added in data order while the split's first pass collects them
// (codes then follow the order of first occurrence); Reorder renumbers them
// ascending, descending or back in data order. Numbers compare exactly (0 and
// -0 are one category); strings compare with trailing blanks ignored, as
// fixed-width string values are padded. Looking a value up allocates nothing:
// a few categories are scanned, more are found through a hash table, so
// encoding a case costs one short scan or one hash lookup per categorical column.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/procedure/data/OBS.h"

enum class UACatOrder { Ascending, Descending, Data };

class UACatVarAdapter {
 public:
  explicit UACatVarAdapter(bool isString = false) : fbString(isString) {}

  bool IsString() const { return fbString; }
  int Size() const { return static_cast<int>(fvValues.size()); }

  // The code of a value, -1 when it is no category (or of the other type).
  int Find(double value) const;
  int Find(std::string_view value) const;
  int Encode(const OBS& value) const;

  // Makes the value a category if it is not one yet (the next code); returns
  // its code, or -1 for a value of the other type.
  int Add(double value);
  int Add(std::string_view value);

  // The data value of a code; the system-missing value for a code out of range.
  const OBS& Decode(int code) const;
  // Every category value, in code order.
  const std::vector<OBS>& Values() const { return fvValues; }

  void Reorder(UACatOrder order);
  void Clear();

 private:
  // A mix of the bits of the (normalized) double: cheaper than hashing bytes.
  struct NumberHash {
    std::size_t operator()(double value) const {
      std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
      bits ^= bits >> 33;
      bits *= 0xff51afd7ed558ccdULL;
      bits ^= bits >> 33;
      return static_cast<std::size_t>(bits);
    }
  };
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  int CodeOfSlot(int slot) const { return fvSlotToCode[static_cast<std::size_t>(slot)]; }
  int NewSlot(OBS value);

  bool fbString;
  // Slots number the values in order of first occurrence and never change;
  // codes are the slots' current order.
  std::unordered_map<double, int, NumberHash> fNumberSlots;  // keys: 0 stands for -0 too
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> fStringSlots;
  std::vector<OBS> fvSlotValues;
  std::vector<int> fvSlotToCode;
  std::vector<OBS> fvValues;  // by code
};
