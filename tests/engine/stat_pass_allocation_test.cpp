// The per-record work of the likelihood pass allocates nothing: a pass may
// allocate a fixed number of times (its scratch sized by the parameter
// count), but the number of heap allocations of one pass must be the same
// over 48 records as over 4800. The rank-one update of the information,
// called once per record, must not allocate at all.
//
// Allocations are counted by replacing every global form of operator new and
// delete in this program; the replacements sit on malloc / aligned_alloc and
// free, so each allocation is released by the matching function, and count
// only while a counting window is open.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/passes/QVRStatFactory.h"
#include "host/math/MCSymMatrix.h"
#include "stat_pass_fixture.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc requires a size that is a multiple of the alignment.
  const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
  return std::aligned_alloc(a, rounded);
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t align) {
  void* p = AllocateAligned(size, align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Counts the heap allocations made while it is alive.
class AllocationWindow {
 public:
  AllocationWindow() {
    gAllocations.store(0);
    gCounting.store(true);
  }
  ~AllocationWindow() { gCounting.store(false); }
  AllocationWindow(const AllocationWindow&) = delete;
  AllocationWindow& operator=(const AllocationWindow&) = delete;
  long Close() {
    gCounting.store(false);
    return gAllocations.load();
  }
};

} // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAlignedOrThrow(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAlignedOrThrow(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

// The counter sees allocations: otherwise every equality below would hold
// with nothing counted.
TEST(AllocationCounter, SeesAllocations) {
  volatile std::size_t size = 64;
  long allocations = 0;
  {
    AllocationWindow window;
    auto* const vector = new std::vector<double>(size, 1.0);
    volatile double sink = (*vector)[size - 1];
    delete vector;
    allocations = window.Close();
    EXPECT_EQ(sink, 1.0);
  }
  EXPECT_EQ(allocations, 2);
}

struct PassCount {
  long allocations = 0;
  int32_t validRecords = 0;
};

// One observed-information pass (log-likelihood, gradient and Hessian) over
// n records, counted after a warm-up pass at the same parameters; with
// threads > 1 the records are cut into chunks of 16, so that 4800 records
// make 300 chunks shared by the threads.
PassCount CountPass(const PassCase& c, int n, int32_t threads = 1) {
  QVR::QVRSettings settings = MakeSettings(c);
  settings.SetNThreads(threads);
  if (threads > 1) settings.SetPassChunkRecords(16);
  PassData data(std::move(settings), MakeRecords(c, n));
  EXPECT_FALSE(data.status.IsError()) << c.name;
  QVRStatFactory factory(*data.dm);
  if (c.dist == DistributionType::NegativeBinomial) {
    EXPECT_TRUE(factory.SetK(c.distParam)) << c.name;
  }
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  const double phi = c.estimateScale ? 1.3 : 1.0;
  QVRStatus status;
  factory.Compute(status, beta, phi, false, false);
  EXPECT_TRUE(status.IsOK()) << c.name << " warm-up, code " << status.GetCode();

  PassCount count;
  {
    AllocationWindow window;
    factory.Compute(status, beta, phi, false, false);
    count.allocations = window.Close();
  }
  EXPECT_TRUE(status.IsOK()) << c.name << " code " << status.GetCode();
  EXPECT_EQ(factory.GetNBadRecords(), 0) << c.name;
  EXPECT_TRUE(std::isfinite(factory.GetLogLikelihood())) << c.name;
  count.validRecords = factory.GetNValidRecords();
  return count;
}

class StatPassAllocation : public ::testing::TestWithParam<PassCase> {};

TEST_P(StatPassAllocation, PassAllocationsDoNotGrowWithTheRecords) {
  const PassCase& c = GetParam();
  const PassCount small = CountPass(c, 48);
  const PassCount large = CountPass(c, 4800);
  // Both passes really walked every record.
  EXPECT_EQ(small.validRecords, 48) << c.name;
  EXPECT_EQ(large.validRecords, 4800) << c.name;
  EXPECT_EQ(small.allocations, large.allocations) << c.name << ": 48 records " << small.allocations
                                                  << " allocations, 4800 records " << large.allocations;
  RecordProperty("allocations_per_pass", std::to_string(large.allocations));
}

TEST_P(StatPassAllocation, ChunksAndThreadsDoNotAllocatePerRecord) {
  const PassCase& c = GetParam();
  const PassCount small = CountPass(c, 48, 2);
  const PassCount large = CountPass(c, 4800, 2);
  EXPECT_EQ(small.validRecords, 48) << c.name;
  EXPECT_EQ(large.validRecords, 4800) << c.name;
  EXPECT_EQ(small.allocations, large.allocations) << c.name << ": 48 records " << small.allocations
                                                  << " allocations, 4800 records " << large.allocations;
}


using D = DistributionType;
using L = LinkType;

const PassCase kCases[] = {
    Case("PoissonLog", D::Poisson, L::Log, 0.3),
    EventsTrials(Case("EventsTrialsLogit", D::Binomial, L::Logit, 0.1)),
    ScaleMLE(Case("GammaLogScaleMLE", D::Gamma, L::Log, 0.1)),
    KMLE(WithDistParam(Case("NegBinomialKMLELog", D::NegativeBinomial, L::Log, 0.3), 0.7)),
    Case("MultinomialCumLogit", D::OrdinalMultinomial, L::CumLogit, -0.8),
};

INSTANTIATE_TEST_SUITE_P(Families, StatPassAllocation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// The rank-one update runs once per record: it works in place.
TEST(MCSymMatrixAllocation, UpdateXXDoesNotAllocate) {
  constexpr int p = 30;
  MCSymMatrix s(p);
  std::vector<double> x(p);
  for (int j = 0; j < p; ++j) x[static_cast<size_t>(j)] = std::sin(0.7 * j + 0.2);
  long allocations = 0;
  bool allAccepted = true;
  {
    AllocationWindow window;
    for (int i = 0; i < 1000; ++i) allAccepted = s.UpdateXX(x, 0.5 + 0.001 * i) && allAccepted;
    allocations = window.Close();
  }
  EXPECT_TRUE(allAccepted);
  EXPECT_EQ(allocations, 0);
  // The updates were applied: s = (Σ w_i) x x′.
  const double sumW = 1000 * 0.5 + 0.001 * 999 * 1000 / 2;
  EXPECT_NEAR(s.GetElem(3, 7), sumW * x[3] * x[7], 1e-9 * sumW);
  EXPECT_NEAR(s.GetElem(29, 29), sumW * x[29] * x[29], 1e-9 * sumW);
}

} // namespace
