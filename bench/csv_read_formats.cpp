// Reading 1,000,000 rows x 10 numeric columns (the data of csv_read.cpp)
// from each kind of data file in one run: plain CSV, CSV compressed with gzip
// (level 6, the tool's default) and with zstd (level 3, its default), and a
// .dta file. The compressed files are decompressed as they are read, never
// whole; the target is at most 1.5 times the plain file's time. The files are
// made once in the temporary directory (the CSV file by the gzip and zstd
// tools, the .dta file by korvel's own writer) and kept for later runs.
//
//   make bench && ./build/bench/bench_csv_read_formats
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

std::string Compressed(const std::string& tool, const std::string& extension) {
  return MadeOnce(CsvPath() + extension, [&](const std::string& p) {
    const std::string command = tool + " -q -c '" + CsvPath() + "' > '" + p + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

std::string Dta() {
  return MadeOnce(BenchDirectory() + "/korvel_bench_1e6x10.dta", [](const std::string& p) {
    const auto data = ReadDataSetFile(CsvPath(), "");
    // The writer takes the format from the name: a partial name of the same ending.
    const std::string named = p + ".dta";
    if (data.Ok() && WriteDataSetFile(*data.Value(), named).Ok()) std::filesystem::rename(named, p);
  });
}

void Read(benchmark::State& state, const std::string& path, DataFileFormat format) {
  for (auto _ : state) {
    const auto data = ReadDataSetFile(path, format, "");
    if (!data.Ok() || data.Value()->CaseCount() != kNRows) {
      state.SkipWithError(data.Ok() ? "wrong case count" : data.Error().c_str());
      break;
    }
    benchmark::DoNotOptimize(data.Value()->GetNumericValue(kNRows - 1, kNColumns - 1));
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_Csv(benchmark::State& state) { Read(state, CsvPath(), DataFileFormat::Csv); }
void BM_CsvGzip(benchmark::State& state) { Read(state, Compressed("gzip", ".gz"), DataFileFormat::CsvGzip); }
void BM_CsvZstd(benchmark::State& state) { Read(state, Compressed("zstd", ".zst"), DataFileFormat::CsvZstd); }
void BM_Dta(benchmark::State& state) { Read(state, Dta(), DataFileFormat::Dta); }

BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CsvGzip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CsvZstd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Dta)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
