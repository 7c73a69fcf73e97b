// The data the CSV benchmarks read: 1,000,000 rows x 10 numeric columns of
// random normal values written with full round-trip precision (about
// 190 MB, the worst case for the number parser), generated once into the
// temporary directory ($TMPDIR/korvel_bench_csv_1e6x10.csv) and kept for
// later runs. One generator, so that every benchmark that finds the file
// made by another reads the same data.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/procedure/data/FastNumber.h"

namespace csvbench {

inline constexpr int kNRows = 1000000;
inline constexpr int kNColumns = 10;

inline std::string BenchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

// Made once: written to a partial name, then renamed.
template <class Make>
std::string MadeOnce(const std::string& path, Make make) {
  if (std::filesystem::exists(path)) return path;
  const std::string partial = path + ".part";
  make(partial);
  std::filesystem::rename(partial, path);
  return path;
}

inline const std::string& CsvPath() {
  static const std::string path = MadeOnce(BenchDirectory() + "/korvel_bench_csv_1e6x10.csv", [](const std::string& p) {
    std::ofstream out(p, std::ios::binary);
    std::mt19937_64 random(12345);
    std::normal_distribution<double> normal(50.0, 20.0);
    std::string line;
    for (int c = 0; c < kNColumns; ++c) line += (c ? ",x" : "x") + std::to_string(c + 1);
    out << line << '\n';
    for (int r = 0; r < kNRows; ++r) {
      line.clear();
      for (int c = 0; c < kNColumns; ++c) {
        if (c > 0) line.push_back(',');
        line += NumberText(normal(random));
      }
      line.push_back('\n');
      out << line;
    }
  });
  return path;
}

} // namespace csvbench
