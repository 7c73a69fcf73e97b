// A dictionary of keys made of a fixed number of 64-bit words (a packed
// category combination, qvrpackedint, possibly followed by the bit patterns of
// covariate values). Keys are added during the first data pass and receive
// insertion indices; Finalize sorts them lexicographically (word 0 most
// significant) and numbers them 0, 1, … in that order, which is the order of
// the parameter positions of an effect.
//
// Storage is one flat array of key words plus an open-addressing hash table
// of entry numbers, so Add and Find cost one hash and, on average, about one
// probe, with no allocation apart from the amortised growth of Add. When the
// whole key range is small (a one-word key below a few million) Find can use a
// direct table after Finalize: one array load per lookup.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QVRDictionary {
 public:
  explicit QVRDictionary(int32_t nKeyWords = 1);

  int32_t GetNKeyWords() const { return fNKeyWords; }
  int32_t GetSize() const { return fNEntries; }
  bool IsFinalized() const { return fbFinalized; }

  // The entry number of the key, adding it when new. Before Finalize entry
  // numbers are insertion indices; adding after Finalize is refused (−1).
  int32_t Add(const uint64_t* key);
  // The entry number of the key, or −1 when absent.
  int32_t Find(const uint64_t* key) const {
    if (!fvDirect.empty()) return key[0] < fvDirect.size() ? fvDirect[key[0]] : -1;
    return FindHashed(key);
  }

  // Sorts the keys and renumbers them; the insertion index of a sorted entry
  // stays available through GetOriginalIndex. A one-word dictionary whose
  // largest key is below directLimit also builds the direct lookup table.
  void Finalize(uint64_t directLimit = 1u << 20);

  // The words of entry i.
  const uint64_t* GetKey(int32_t i) const { return fvKeys.data() + static_cast<size_t>(i) * fNKeyWords; }
  // Insertion index of sorted entry i ("Original order") and sorted entry of
  // insertion index j ("Sorting order"); identities before Finalize.
  int32_t GetOriginalIndex(int32_t i) const { return fbFinalized ? fvOriginalOrder[i] : i; }
  int32_t GetSortedIndex(int32_t j) const { return fbFinalized ? fvSortingOrder[j] : j; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;
  void Clear();

 private:
  int32_t FindHashed(const uint64_t* key) const;
  uint64_t Hash(const uint64_t* key) const;
  bool Equal(int32_t entry, const uint64_t* key) const;
  void Rehash(size_t capacity);

  int32_t fNKeyWords;
  int32_t fNEntries = 0;
  bool fbFinalized = false;
  std::vector<uint64_t> fvKeys;           // "Contents of the dictionary:"
  std::vector<int32_t> fvSlots;           // hash table of entry numbers, −1 empty
  uint64_t fMask = 0;
  std::vector<int32_t> fvSortingOrder;    // "Sorting order"
  std::vector<int32_t> fvOriginalOrder;   // "Original order"
  std::vector<int32_t> fvDirect;          // key → entry for small one-word key ranges
};
