// A resizable set of flags indexed from 0. Above all the sets of
// non-redundant parameters: a position is "in" the set when its flag is true.
// Words of 64 bits, so that counts and scans are cheap.
#pragma once

#include <cstdint>
#include <vector>

class MCBitSet {
 public:
  MCBitSet() = default;
  explicit MCBitSet(int size, bool value = false) { Resize(size, value); }

  int Size() const { return fNBits; }

  // Changes the size; existing flags are kept, new positions take `value`.
  void Resize(int size, bool value = false);

  // Sets one flag. Positions outside 0 .. Size()-1 are ignored.
  void Set(int position, bool value = true);

  // Sets the flags of positions first .. first+count-1 (clipped to the set).
  void SetRange(int first, int count, bool value = true);

  // True when the position is within the set and its flag is true.
  bool IsIn(int position) const;

  // Number of true flags among positions first .. first+count-1.
  int InRange(int first, int count) const;

  // The true positions among first .. first+count-1, in increasing order,
  // written to `positions` (replacing its contents); returns their number.
  int InRangeS(int first, int count, std::vector<int>& positions) const;

  // Number of true flags in the whole set.
  int InSet() const;

  // Appends one flag, or every flag of another set, at the end.
  void Append(bool value);
  void Append(const MCBitSet& other);

  // Every flag false; the size is kept.
  void Clear();

  // The flags of positions first .. first+count-1 as a new set of size count
  // (positions beyond the end are false).
  MCBitSet GetSubset(int first, int count) const;

  // True when some position is true in `reference` but false here: a member
  // of the reference set was lost (a parameter that was non-redundant became
  // redundant). Positions beyond this set's size count as false.
  bool IsNewFalse(const MCBitSet& reference) const;

  // The first true position at or after `from`, or -1 when there is none.
  // Loops over members: for (int j = s.NextIn(0); j >= 0; j = s.NextIn(j + 1)).
  int NextIn(int from) const;

  bool operator==(const MCBitSet& other) const;

 private:
  static constexpr int kBits = 64;
  void ClearTail();

  std::vector<std::uint64_t> fvWords;
  int fNBits = 0;
};
