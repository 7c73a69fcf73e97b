/*
 * Formats the numbers of a memory shortage message: an amount scaled to bytes, KB, MB or GB, and a
 * count with comma groups.
 */
#include "host/procedure/data/MemoryShortage.h"

#include <cstddef>

#include <fmt/format.h>

std::string MemoryAmountText(std::uint64_t bytes) {
  constexpr double kKB = 1024.0;
  const auto b = static_cast<double>(bytes);
  if (b < kKB) return fmt::format("{} bytes", bytes);
  if (b < kKB * kKB) return fmt::format("{:.1f} KB", b / kKB);
  if (b < kKB * kKB * kKB) return fmt::format("{:.1f} MB", b / (kKB * kKB));
  return fmt::format("{:.1f} GB", b / (kKB * kKB * kKB));
}

std::string GroupedCountText(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right, every three digits: 1234567 gets one at 4 and then at 1, giving
  // 1,234,567.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}
