// Encoding the cases of the active data set into records: 1,000,000 cases
// of a Poisson response, three covariates, a numeric factor of 10 levels, a
// string factor of 5 levels and a frequency weight (7 record columns), with
// the model's case-validity test. Measured per pass:
//   Collect  the first pass of a split group (categories collected);
//   Encode   a later pass (codes looked up);
//   FillFile a pass written to a record file on disk, then one read pass.
// Each benchmark reports the heap allocations made per pass ("allocs"): the
// encoding itself allocates nothing per case, so the count stays flat as the
// number of cases grows. Arguments are the number of cases, to show that the
// time per case does not grow with it.
//
//   make bench && ./build/bench/bench_ua_encode
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/driver/KVLCaseValidity.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/adapter/UADataFileIter.h"
#include "host/procedure/adapter/UAInputAdapter.h"
#include "host/procedure/adapter/UAProcDataSourceIter.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"

namespace {
long long gAllocations = 0;  // heap allocations made by this benchmark program
}

// Replacement allocation functions that count; GCC cannot see that they pair
// malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::unique_ptr<IndependentDataStore> MakeData(long long n) {
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> y(n), x1(n), x2(n), x3(n), f(n), w(n);
  std::vector<std::string> s(n);
  const char* labels[] = {"north", "south", "east", "west", "central"};
  for (long long i = 0; i < n; ++i) {
    x1[i] = uniform(random);
    x2[i] = uniform(random) * 10;
    x3[i] = uniform(random) - 0.5;
    f[i] = static_cast<double>(i % 10);
    s[i] = labels[i % 5];
    y[i] = static_cast<double>(static_cast<int>(uniform(random) * 6));
    w[i] = 1.0 + uniform(random);
  }
  auto data = std::make_unique<IndependentDataStore>();
  data->AddNumericColumn("y", std::move(y));
  data->AddNumericColumn("x1", std::move(x1));
  data->AddNumericColumn("x2", std::move(x2));
  data->AddNumericColumn("x3", std::move(x3));
  data->AddNumericColumn("f", std::move(f));
  data->AddStringColumn("s", 8, std::move(s));
  data->AddNumericColumn("w", std::move(w));
  return data;
}

// The procedure's adapter as it stands for a Poisson model.
class PoissonAdapter final : public UAInputAdapter {
 public:
  PoissonAdapter(const IndependentDataStore& data, const UAVarValidSpecs& specs)
      : UAInputAdapter(data, specs), fpValidity(CreateCaseValidity(Settings())) {}

 protected:
  bool IsValidCase(std::span<const double> values) override { return fpValidity->IsValid(values, fFlags); }

 private:
  static QVR::QVRSettings Settings() {
    QVR::QVRSettings s;
    s.SetDependent(0);
    s.SetDistribution(QVR::DistributionType::Poisson);
    return s;
  }
  std::unique_ptr<IKVLCaseValidity> fpValidity;
  KVLValidityFlags fFlags;
};

struct Fixture {
  explicit Fixture(long long n) : fpData(MakeData(n)) {
    fSpecs.AddVariable(0);
    fSpecs.AddVariable(1);
    fSpecs.AddVariable(2);
    fSpecs.AddVariable(3);
    fSpecs.AddVariable(4, UAVarKind::Categorical);
    fSpecs.AddVariable(5, UAVarKind::Categorical);
    fSpecs.SetWeightVar(6);
  }
  std::unique_ptr<IndependentDataStore> fpData;
  UAVarValidSpecs fSpecs;
};

Fixture& FixtureOf(long long n) {
  static std::vector<std::pair<long long, std::unique_ptr<Fixture>>> fixtures;
  for (auto& [size, f] : fixtures) {
    if (size == n) return *f;
  }
  fixtures.emplace_back(n, std::make_unique<Fixture>(n));
  return *fixtures.back().second;
}

void Report(benchmark::State& state, long long allocations, long long passes) {
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(passes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Collect(benchmark::State& state) {
  Fixture& f = FixtureOf(state.range(0));
  long long allocations = 0;
  for (auto _ : state) {
    PoissonAdapter adapter(*f.fpData, f.fSpecs);
    UAProcDataSourceIter it(adapter);
    it.NewSplit();
    const long long before = gAllocations;
    benchmark::DoNotOptimize(it.DataPass());
    allocations += gAllocations - before;
  }
  Report(state, allocations, state.iterations());
}

void BM_Encode(benchmark::State& state) {
  Fixture& f = FixtureOf(state.range(0));
  PoissonAdapter adapter(*f.fpData, f.fSpecs);
  UAProcDataSourceIter it(adapter);
  it.NewSplit();
  it.DataPass();
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = gAllocations;
    benchmark::DoNotOptimize(it.DataPass());
    allocations += gAllocations - before;
  }
  Report(state, allocations, state.iterations());
}

void BM_FillFileAndRead(benchmark::State& state) {
  Fixture& f = FixtureOf(state.range(0));
  PoissonAdapter adapter(*f.fpData, f.fSpecs);
  UAProcDataSourceIter it(adapter);
  it.NewSplit();
  const long long n = it.DataPass();
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = gAllocations;
    it.NewPass();
    UADataFileIter file(adapter, n, {}, 0);  // always on disk
    file.FillDataFile(it);
    file.OpenDataFile();
    double sum = 0.0;
    while (const MCCommon::Record* r = file.Next()) sum += (*r)[0];
    benchmark::DoNotOptimize(sum);
    allocations += gAllocations - before;
  }
  Report(state, allocations, state.iterations());
}

BENCHMARK(BM_Collect)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFileAndRead)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
