// Packing of category combinations and the dictionary that numbers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/design/QVRDictionary.h"
#include "engine/design/qvrpackedint.h"

namespace {

TEST(DesignMatrixPackedInt, RoundTripAndOrderAcrossUnits) {
  // 2^40 · 2^30 does not fit one word: the packing needs two units, and the
  // unit vectors must order the sequences lexicographically.
  const std::vector<int32_t> sizes = {1 << 20, 1 << 20, 1 << 30, 3};
  // The packer takes one category count per digit; here the product of the counts, 3·2^70, exceeds
  // 2^64, so GetNUnits must report two units.
  const qvrpackedint packer(sizes);
  ASSERT_EQ(packer.GetNUnits(), 2);
  std::mt19937 rng(7);
  std::vector<std::vector<int32_t>> seqs;
  for (int i = 0; i < 200; ++i) {
    std::vector<int32_t> s(sizes.size());
    // Each digit is drawn below its own category count, so every sequence can be packed, and the
    // fixed seed makes the 200 sequences repeatable.
    for (size_t j = 0; j < s.size(); ++j) s[j] = static_cast<int32_t>(rng() % static_cast<uint32_t>(sizes[j]));
    if (i % 3 == 0 && !seqs.empty()) s[0] = seqs.back()[0];  // share leading digits
    seqs.push_back(s);
  }
  std::vector<std::vector<uint64_t>> packed;
  for (const auto& s : seqs) {
    std::vector<uint64_t> units(2);
    // Pack writes into the two units and Unpack must give back exactly the same digits.
    packer.Pack(s.data(), units.data());
    std::vector<int32_t> back(s.size());
    packer.Unpack(units.data(), back.data());
    EXPECT_EQ(back, s);
    packed.push_back(units);
  }
  // All 200 × 200 ordered pairs are compared, each sequence with itself included. std::vector's
  // operator< is lexicographic, so agreement on every pair means the packed units sort the same
  // way as the digit sequences.
  for (size_t a = 0; a < seqs.size(); ++a)
    for (size_t b = 0; b < seqs.size(); ++b) EXPECT_EQ(seqs[a] < seqs[b], packed[a] < packed[b]);
}

TEST(DesignMatrixPackedInt, LowerBoundAndEmptySequence) {
  const std::vector<int32_t> sizes = {3, 4};
  const qvrpackedint packer(sizes, -1);
  const int32_t values[] = {1, 2};  // digits 2 and 3
  uint64_t unit = 0;
  packer.Pack(values, &unit);
  // The last digit changes fastest, so the first digit is weighted by the second digit's count of
  // 4: 2·4 + 3 = 11.
  EXPECT_EQ(unit, 2u * 4u + 3u);
  // A packer with no digits still reports one unit and packs to 0, overwriting the 99; Pack gets
  // nullptr because there are no values to read.
  const qvrpackedint empty(std::vector<int32_t>{});
  uint64_t zero = 99;
  empty.Pack(nullptr, &zero);
  EXPECT_EQ(zero, 0u);
  EXPECT_EQ(empty.GetNUnits(), 1);
}

TEST(DesignMatrixDictionary, NumbersKeysInSortedOrderWithAndWithoutDirectTable) {
  // The same checks run with a limit of 0 and of 2^22, so both settings of Finalize must give the
  // same numbering and the same lookups.
  for (const uint64_t directLimit : {uint64_t{0}, uint64_t{1} << 22}) {
    QVRDictionary dict(1);
    const std::vector<uint64_t> keys = {50, 3, 1000, 3, 7, 50, 1};
    // There are seven adds with 3 and 50 repeated, and GetSize counts distinct keys before
    // Finalize: 5.
    for (const uint64_t k : keys) dict.Add(&k);
    EXPECT_EQ(dict.GetSize(), 5);
    dict.Finalize(directLimit);
    const std::vector<uint64_t> sorted = {1, 3, 7, 50, 1000};
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(*dict.GetKey(i), sorted[i]);
      EXPECT_EQ(dict.Find(&sorted[i]), i);
    }
    const uint64_t absent[] = {0, 2, 999, 1001, uint64_t{1} << 40};
    for (const uint64_t k : absent) EXPECT_EQ(dict.Find(&k), -1);
    // 50 was inserted first, 1 last.
    EXPECT_EQ(dict.GetOriginalIndex(3), 0);
    EXPECT_EQ(dict.GetSortedIndex(4), 0);
    EXPECT_EQ(dict.Add(&absent[0]), -1);  // no growth after numbering
  }
}

TEST(DesignMatrixDictionary, ManyMultiWordKeysSurviveGrowth) {
  QVRDictionary dict(3);
  std::mt19937_64 rng(11);
  std::vector<std::vector<uint64_t>> keys;
  // Each key has three words: the first in 0..3, the second a full random word, the third in 0..9.
  // Five thousand inserts make the dictionary grow many times.
  for (int i = 0; i < 5000; ++i) keys.push_back({rng() % 4, rng(), rng() % 10});
  for (const auto& k : keys) dict.Add(k.data());
  std::vector<std::vector<uint64_t>> unique = keys;
  std::sort(unique.begin(), unique.end());
  // Sorting and deduplicating the plain vectors gives the expected distinct count and, by
  // lexicographic order, the expected rank of each key.
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  ASSERT_EQ(dict.GetSize(), static_cast<int32_t>(unique.size()));
  dict.Finalize();
  // After Finalize with its default limit, each key's index must equal its rank among the distinct
  // keys, comparing the first word first.
  for (size_t i = 0; i < unique.size(); ++i) EXPECT_EQ(dict.Find(unique[i].data()), static_cast<int32_t>(i));
}

} // namespace
