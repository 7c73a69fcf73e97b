/*
 * Builds the shortage exception for a dense matrix and formats byte amounts and counts for its
 * message.
 */
#include "host/math/MCMemoryShortage.h"

#include <cstddef>
#include <cstdio>

void MCThrowMatrixShortage(long long nRows, long long nCols) {
  // Negative sizes count as zero, so the unsigned product is never formed from a negative.
  const auto rows = static_cast<std::uint64_t>(nRows < 0 ? 0 : nRows);
  const auto cols = static_cast<std::uint64_t>(nCols < 0 ? 0 : nCols);
  throw MCMemoryShortage("a matrix of " + MCGroupedCountText(rows) + " by " + MCGroupedCountText(cols) + " values",
                         rows * cols * sizeof(double));
}

std::string MCMemoryAmountText(std::uint64_t bytes) {
  constexpr double kKB = 1024.0;
  const auto b = static_cast<double>(bytes);
  char text[64];
  // Each unit starts at 1024 of the one below: 1536 bytes gives "1.5 KB".
  if (b < kKB) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (b < kKB * kKB) {
    std::snprintf(text, sizeof text, "%.1f KB", b / kKB);
  } else if (b < kKB * kKB * kKB) {
    std::snprintf(text, sizeof text, "%.1f MB", b / (kKB * kKB));
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", b / (kKB * kKB * kKB));
  }
  return text;
}

std::string MCGroupedCountText(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right so earlier positions stay valid: "1234567" gets them at 4, then 1,
  // giving "1,234,567".
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}
