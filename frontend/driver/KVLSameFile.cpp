/*
 * Compares two paths by file identity when both exist, and otherwise by weakly canonical form; the
 * reserved-file lookup applies that test to each listed file in order.
 */
#include "frontend/driver/KVLSameFile.h"

#include <filesystem>

bool KVLSameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // Both calls use the error-code overloads, so a failing filesystem query gives false rather than
  // throwing.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

const std::string* KVLFindReserved(const std::vector<std::string>& reserved, const std::string& path) {
  for (const std::string& file : reserved) {
    if (KVLSameFile(path, file)) return &file;
  }
  return nullptr;
}
