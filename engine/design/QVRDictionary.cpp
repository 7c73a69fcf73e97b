/*
 * Keeps keys in one flat array and finds them through a linear-probing hash table whose slots hold
 * entry numbers, with −1 marking an empty slot. The table capacity stays a power of two, so fMask
 * reduces a hash to a slot. Finalize reorders the keys and then rebuilds the table, because the
 * slots hold entry numbers and the sort changes them.
 */
#include "engine/design/QVRDictionary.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace {

// The finaliser of splitmix64: a cheap mix that spreads consecutive packed
// codes over the whole table.
inline uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr size_t kInitialCapacity = 16;

} // namespace

QVRDictionary::QVRDictionary(int32_t nKeyWords) : fNKeyWords(nKeyWords < 1 ? 1 : nKeyWords) {
  Rehash(kInitialCapacity);
}

void QVRDictionary::Clear() {
  fNEntries = 0;
  fbFinalized = false;
  fvKeys.clear();
  fvSortingOrder.clear();
  fvOriginalOrder.clear();
  fvDirect.clear();
  Rehash(kInitialCapacity);
}

uint64_t QVRDictionary::Hash(const uint64_t* key) const {
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  // Each word is folded into the running value in turn, so every word of the key affects the hash.
  for (int32_t w = 0; w < fNKeyWords; ++w) h = Mix(h ^ key[w]) + static_cast<uint64_t>(w);
  return h;
}

bool QVRDictionary::Equal(int32_t entry, const uint64_t* key) const {
  const uint64_t* stored = GetKey(entry);
  for (int32_t w = 0; w < fNKeyWords; ++w)
    if (stored[w] != key[w]) return false;
  return true;
}

void QVRDictionary::Rehash(size_t capacity) {
  fvSlots.assign(capacity, -1);
  // The mask works only because capacities are powers of two: 16 at first, then doublings.
  fMask = capacity - 1;
  for (int32_t e = 0; e < fNEntries; ++e) {
    size_t slot = Hash(GetKey(e)) & fMask;
    while (fvSlots[slot] >= 0) slot = (slot + 1) & fMask;
    fvSlots[slot] = e;
  }
}

int32_t QVRDictionary::Add(const uint64_t* key) {
  // Once finalized, nothing is inserted; Add only looks the key up.
  if (fbFinalized) return Find(key);
  size_t slot = Hash(key) & fMask;
  while (fvSlots[slot] >= 0) {
    if (Equal(fvSlots[slot], key)) return fvSlots[slot];
    slot = (slot + 1) & fMask;
  }
  const int32_t entry = fNEntries++;
  fvKeys.insert(fvKeys.end(), key, key + fNKeyWords);
  fvSlots[slot] = entry;
  // Load factor at most one half keeps probe sequences short.
  if (static_cast<size_t>(fNEntries) * 2 > fvSlots.size()) Rehash(fvSlots.size() * 2);
  return entry;
}

int32_t QVRDictionary::FindHashed(const uint64_t* key) const {
  size_t slot = Hash(key) & fMask;
  while (fvSlots[slot] >= 0) {
    if (Equal(fvSlots[slot], key)) return fvSlots[slot];
    slot = (slot + 1) & fMask;
  }
  return -1;
}

void QVRDictionary::Finalize(uint64_t directLimit) {
  if (fbFinalized) return;
  fvOriginalOrder.resize(fNEntries);
  std::iota(fvOriginalOrder.begin(), fvOriginalOrder.end(), 0);
  std::sort(fvOriginalOrder.begin(), fvOriginalOrder.end(), [this](int32_t a, int32_t b) {
    const uint64_t* ka = GetKey(a);
    const uint64_t* kb = GetKey(b);
    return std::lexicographical_compare(ka, ka + fNKeyWords, kb, kb + fNKeyWords);
  });
  fvSortingOrder.resize(fNEntries);
  std::vector<uint64_t> sorted(fvKeys.size());
  for (int32_t i = 0; i < fNEntries; ++i) {
    const int32_t original = fvOriginalOrder[i];
    // fvSortingOrder is the inverse of fvOriginalOrder: it maps an insertion index to its sorted
    // position.
    fvSortingOrder[original] = i;
    std::copy_n(fvKeys.begin() + static_cast<ptrdiff_t>(original) * fNKeyWords, fNKeyWords,
                sorted.begin() + static_cast<ptrdiff_t>(i) * fNKeyWords);
  }
  fvKeys = std::move(sorted);
  fbFinalized = true;
  // Rehashing at the same capacity refills the slots with the new sorted entry numbers.
  Rehash(fvSlots.size());

  if (fNKeyWords == 1 && fNEntries > 0) {
    // The keys are sorted, so the last one is the largest. For example, keys {2, 5, 9} give a
    // direct table of 10 slots holding entries 0, 1 and 2 at indices 2, 5 and 9, and −1 elsewhere.
    const uint64_t largest = fvKeys[static_cast<size_t>(fNEntries) - 1];
    if (largest < directLimit) {
      fvDirect.assign(largest + 1, -1);
      for (int32_t i = 0; i < fNEntries; ++i) fvDirect[fvKeys[i]] = i;
    }
  }
}
