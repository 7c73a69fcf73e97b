// Reading a data file of 1,000,000 rows x 10 numeric columns (random normal
// values written with full round-trip precision, about 190 MB, the worst
// case for the number parser) into the active data set, with types inferred.
// The file is generated once in the temporary directory
// ($TMPDIR/korvel_bench_csv_1e6x10.csv) and kept for later runs; the page
// cache is warm after the first iteration, so the figure is the parse, not
// the disk. A second benchmark reads the same data with every column
// declared numeric by a dictionary, and a third writes the data set back.
//
//   make bench && ./build/bench/bench_csv_read
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/FastNumber.h"

namespace {

constexpr int kNRows = 1000000;
constexpr int kNColumns = 10;

std::string BenchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

const std::string& DataPath() {
  static const std::string path = [] {
    const std::string p = BenchDirectory() + "/korvel_bench_csv_1e6x10.csv";
    if (std::filesystem::exists(p)) return p;
    const std::string partial = p + ".part";
    std::ofstream out(partial, std::ios::binary);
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
    out.close();
    std::filesystem::rename(partial, p);
    return p;
  }();
  return path;
}

const std::string& DictionaryPath() {
  static const std::string path = [] {
    const std::string p = BenchDirectory() + "/korvel_bench_csv_1e6x10.json";
    std::string json = "{\"variables\": [";
    for (int c = 0; c < kNColumns; ++c)
      json += std::string(c ? ", " : "") + "{\"name\": \"x" + std::to_string(c + 1) + "\", \"type\": \"numeric\"}";
    std::ofstream(p) << json << "]}\n";
    return p;
  }();
  return path;
}

void BM_ReadInferred(benchmark::State& state) {
  const std::string& path = DataPath();
  for (auto _ : state) {
    const auto data = ReadDataSetFile(path, "");
    if (!data.Ok() || data.Value()->CaseCount() != kNRows) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(data.Value()->GetNumericValue(kNRows - 1, kNColumns - 1));
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  state.counters["fields/s"] =
      benchmark::Counter(static_cast<double>(kNRows) * kNColumns, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadDeclared(benchmark::State& state) {
  const std::string& path = DataPath();
  const std::string& dictionary = DictionaryPath();
  for (auto _ : state) {
    const auto data = ReadDataSetFile(path, dictionary);
    if (!data.Ok()) {
      state.SkipWithError(data.Error().c_str());
      break;
    }
    benchmark::DoNotOptimize(data.Value()->GetNumericValue(0, 0));
  }
}

void BM_Write(benchmark::State& state) {
  const auto data = ReadDataSetFile(DataPath(), "");
  if (!data.Ok()) {
    state.SkipWithError("read failed");
    return;
  }
  const std::string out = BenchDirectory() + "/korvel_bench_csv_write.csv";
  for (auto _ : state) {
    const FileStatus written = WriteDataSetFile(*data.Value(), out);
    if (!written.Ok()) {
      state.SkipWithError(written.Error().c_str());
      break;
    }
  }
  std::remove(out.c_str());
  std::remove(DictionaryPathBeside(out).c_str());
}

BENCHMARK(BM_ReadInferred)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadDeclared)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
