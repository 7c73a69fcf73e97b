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
#include "csv_bench_data.h"

namespace {

using namespace csvbench;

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
  const std::string& path = CsvPath();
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
  const std::string& path = CsvPath();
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
  const auto data = ReadDataSetFile(CsvPath(), "");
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
