// Hash of a key of category codes (a subject key, a within-subject key or
// both), for the hashed sets and maps of the subject bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct GEEKeyHash {
  std::size_t operator()(const std::vector<int32_t>& key) const {
    // FNV-1a over the codes, then a final mix so that small codes spread.
    uint64_t h = 1469598103934665603ULL;
    for (const int32_t code : key) {
      h ^= static_cast<uint32_t>(code);
      h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};
