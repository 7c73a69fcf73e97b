/*
 * Keeps flags in 64-bit words. ClearTail keeps the bits past the size false, which InSet, NextIn
 * and operator== rely on. Every method that takes a position or range clips it to the set instead
 * of failing.
 */
#include "host/math/MCBitSet.h"

#include <algorithm>
#include <bit>

void MCBitSet::ClearTail() {
  // Bits beyond fNBits in the last word are kept false so that whole-word
  // counts and comparisons need no masking.
  const int used = fNBits % kBits;
  // Example: 70 bits use 6 bits of the second word, so the mask is (1 << 6) − 1 = 0x3F.
  if (used != 0 && !fvWords.empty()) fvWords.back() &= (std::uint64_t{1} << used) - 1;
}

void MCBitSet::Resize(int size, bool value) {
  size = std::max(size, 0);
  const int old = fNBits;
  // Added words start at 0; after a shrink, ClearTail clears the dropped positions still in the
  // last word.
  fvWords.resize(static_cast<std::size_t>((size + kBits - 1) / kBits), 0);
  fNBits = size;
  ClearTail();
  // Only positions past the old size take value; kept flags are unchanged.
  if (value && size > old) SetRange(old, size - old, true);
}

void MCBitSet::Set(int position, bool value) {
  if (position < 0 || position >= fNBits) return;
  const std::uint64_t mask = std::uint64_t{1} << (position % kBits);
  std::uint64_t& word = fvWords[static_cast<std::size_t>(position / kBits)];
  word = value ? (word | mask) : (word & ~mask);
}

void MCBitSet::SetRange(int first, int count, bool value) {
  const int begin = std::max(first, 0);
  // A negative count counts as 0, and the end is clipped to the size.
  const int end = std::min(first + std::max(count, 0), fNBits);
  for (int i = begin; i < end; ++i) Set(i, value);
}

bool MCBitSet::IsIn(int position) const {
  if (position < 0 || position >= fNBits) return false;
  return (fvWords[static_cast<std::size_t>(position / kBits)] >> (position % kBits)) & 1u;
}

int MCBitSet::InRange(int first, int count) const {
  const int begin = std::max(first, 0);
  const int end = std::min(first + std::max(count, 0), fNBits);
  int n = 0;
  for (int i = begin; i < end; ++i) n += IsIn(i) ? 1 : 0;
  return n;
}

int MCBitSet::InRangeS(int first, int count, std::vector<int>& positions) const {
  positions.clear();
  const int begin = std::max(first, 0);
  const int end = std::min(first + std::max(count, 0), fNBits);
  for (int i = begin; i < end; ++i) {
    if (IsIn(i)) positions.push_back(i);
  }
  return static_cast<int>(positions.size());
}

int MCBitSet::InSet() const {
  int n = 0;
  // Whole words can be counted because the tail bits are always 0.
  for (const std::uint64_t word : fvWords) n += std::popcount(word);
  return n;
}

void MCBitSet::Append(bool value) {
  Resize(fNBits + 1);
  Set(fNBits - 1, value);
}

void MCBitSet::Append(const MCBitSet& other) {
  const int old = fNBits;
  const int n = other.fNBits;  // read first: `other` may be *this
  Resize(old + n);
  for (int i = 0; i < n; ++i) Set(old + i, other.IsIn(i));
}

void MCBitSet::Clear() { std::fill(fvWords.begin(), fvWords.end(), 0); }

MCBitSet MCBitSet::GetSubset(int first, int count) const {
  MCBitSet subset(std::max(count, 0));
  // IsIn is false outside this set, which gives the false tail past its end.
  for (int i = 0; i < subset.fNBits; ++i) subset.Set(i, IsIn(first + i));
  return subset;
}

bool MCBitSet::IsNewFalse(const MCBitSet& reference) const {
  for (int i = reference.NextIn(0); i >= 0; i = reference.NextIn(i + 1)) {
    if (!IsIn(i)) return true;
  }
  return false;
}

int MCBitSet::NextIn(int from) const {
  if (from < 0) from = 0;
  if (from >= fNBits) return -1;
  std::size_t w = static_cast<std::size_t>(from / kBits);
  // Masks off bits below from. Example: from = 67 scans word 1 starting at bit 3.
  std::uint64_t word = fvWords[w] & (~std::uint64_t{0} << (from % kBits));
  while (true) {
    if (word != 0) return static_cast<int>(w) * kBits + std::countr_zero(word);
    if (++w >= fvWords.size()) return -1;
    word = fvWords[w];
  }
}

bool MCBitSet::operator==(const MCBitSet& other) const {
  // Equal sizes give equal word counts, and the cleared tails make the word comparison exact.
  return fNBits == other.fNBits && fvWords == other.fvWords;
}
