// The chunk-and-combine pass: the same fit on 1, 2 and 3 threads, with chunk
// sizes that do not divide the records, is the same bit for bit; a chunk
// size only changes the rounding of a pass's sums; the host's objects (record stream, stop
// processor) are only ever called from the procedure's thread; chunks are
// combined in order; a stop request ends a pass within one chunk.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/passes/QVRStatFactory.h"
#include "engine/passes/QVRChunkedPass.h"
#include "host/math/MCBlockRecordIter.h"
#include "host/math/MCStopProcessor.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

// With 301 records a chunk of 10 gives 31 chunks, the last holding one record, and a chunk of 64
// gives four full chunks and one of 45, so the final chunk is short.
constexpr int kNRecords = 301;


using D = DistributionType;
using L = LinkType;

// Each case runs through both PassThreads tests under its `name`, which becomes the test name and
// so must be a valid gtest identifier.
const PassCase kFits[] = {
    Case("PoissonLog", D::Poisson, L::Log, 0.3),
    Case("BinomialLogit", D::Binomial, L::Logit, -0.2),
    EventsTrials(Case("EventsTrialsProbit", D::Binomial, L::Probit, 0.1)),
    ScaleMLE(Case("GammaLogScaleMLE", D::Gamma, L::Log, 0.1)),
    ScaleMLE(Case("NormalIdentityScaleMLE", D::Normal, L::Identity, 1.0)),
    KMLE(WithDistParam(Case("NegBinomialKMLE", D::NegativeBinomial, L::Log, 0.3), 0.7)),
    ScaleMLE(WithDistParam(Case("TweedieLog", D::Tweedie, L::Log, 0.2), 1.5)),
    Case("MultinomialCumLogit", D::OrdinalMultinomial, L::CumLogit, -0.8),
};

// Everything a fit leaves that the output shows.
struct FitResult {
  QVRStatus status;
  std::vector<double> estimates;
  // Stored row by row with j ≤ i, so an n×n matrix gives n(n+1)/2 values; vector == then also
  // compares the dimensions.
  std::vector<double> covariance;  // lower triangle, original scale
  std::vector<double> hessian;
  double logLikelihood = 0.0;
  double deviance = 0.0;
  double pearson = 0.0;
  double scale = 0.0;
  double k = 0.0;
  int32_t iterations = 0;
  int32_t stopCode = 0;
};

// The same records held in one block and read in place.
struct BlockPassData {
  QVR::QVRSettings settings;
  MCCommon::BlockRecordIter iterator;
  std::unique_ptr<QVRDesignMatrix> dm;
  QVR::QVRStatus status;

  // Concatenates the records' values one record after another, so the block holds 301 × kNColumns
  // doubles, which the iterator walks kNColumns at a time.
  static std::vector<double> Flatten(const std::vector<MCCommon::Record>& records) {
    std::vector<double> values;
    for (const MCCommon::Record& r : records) values.insert(values.end(), r.Values().begin(), r.Values().end());
    return values;
  }
  BlockPassData(QVR::QVRSettings s, const std::vector<MCCommon::Record>& records)
      : settings(std::move(s)), iterator(kNColumns, Flatten(records)) {
    dm = std::make_unique<QVRDesignMatrix>(settings);
    dm->ReadRecords(status, &iterator);
  }
};

// Declared ahead because `Fit` calls it before its definition.
FitResult FitOn(QVRDesignMatrix& dm);

// The data object lives only inside this call, so every value the output shows is copied into the
// returned FitResult before it is destroyed.
FitResult Fit(const PassCase& c, int32_t threads, int32_t chunk, bool inPlace = false) {
  QVR::QVRSettings settings = MakeSettings(c);
  settings.SetNThreads(threads);
  settings.SetPassChunkRecords(chunk);
  // A cap of 100 iterations leaves room to converge, so a fit that ends early differs visibly.
  settings.SetMaxIter(100);
  if (inPlace) {
    BlockPassData data(std::move(settings), MakeRecords(c, kNRecords));
    return FitOn(*data.dm);
  }
  PassData data(std::move(settings), MakeRecords(c, kNRecords));
  return FitOn(*data.dm);
}

FitResult FitOn(QVRDesignMatrix& dm) {
  QVROptimizerForQVRM optimizer(dm);
  FitResult r;
  optimizer.Fit(r.status);
  // Post-estimation runs only after a fit without error and writes into the same status, so a
  // later failure there shows in `status` too.
  if (!r.status.IsError()) optimizer.PostEstimation(r.status, false, 0.0);
  // Results are read even after an error, so two runs that fail the same way still compare equal
  // field by field.
  r.estimates = optimizer.GetOriginalEstimates();
  const MCSymMatrix& cov = optimizer.GetOriginalCovariance();
  const MCSymMatrix& hes = optimizer.GetOriginalHessian();
  for (int32_t i = 0; i < cov.GetNRows(); ++i)
    for (int32_t j = 0; j <= i; ++j) r.covariance.push_back(cov.GetElem(i, j));
  for (int32_t i = 0; i < hes.GetNRows(); ++i)
    for (int32_t j = 0; j <= i; ++j) r.hessian.push_back(hes.GetElem(i, j));
  r.logLikelihood = optimizer.GetFullLogLikelihood();
  r.deviance = optimizer.GetDeviance();
  r.pearson = optimizer.GetPearson();
  r.scale = optimizer.GetScale();
  r.k = optimizer.GetK();
  r.iterations = optimizer.GetNIterations();
  // Stored as an int so ExpectIdentical compares it like the other fields.
  r.stopCode = static_cast<int32_t>(optimizer.GetStopping());
  return r;
}

// Bit for bit: == on every double (the same missing values included).
void ExpectIdentical(const FitResult& a, const FitResult& b, const std::string& what) {
  // EXPECT_EQ on doubles is exact comparison: any difference in the last bit between thread counts
  // fails here.
  EXPECT_EQ(a.status.GetCode(), b.status.GetCode()) << what;
  EXPECT_EQ(a.iterations, b.iterations) << what;
  EXPECT_EQ(a.stopCode, b.stopCode) << what;
  EXPECT_EQ(a.estimates, b.estimates) << what;
  EXPECT_EQ(a.covariance, b.covariance) << what;
  EXPECT_EQ(a.hessian, b.hessian) << what;
  EXPECT_EQ(a.logLikelihood, b.logLikelihood) << what;
  EXPECT_EQ(a.deviance, b.deviance) << what;
  EXPECT_EQ(a.pearson, b.pearson) << what;
  EXPECT_EQ(a.scale, b.scale) << what;
  EXPECT_EQ(a.k, b.k) << what;
}

// The tolerance is absolute, scaled by the largest |b|: with largest 200 and tol 1e-11, every
// element may differ by 2e-9, so small elements are not held to a tighter relative bound.
void ExpectClose(const std::vector<double>& a, const std::vector<double>& b, double tol, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double largest = 0.0;
  for (const double v : b) largest = std::max(largest, std::fabs(v));
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * largest) << what << " element " << i;
}

class PassThreads : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassThreads, ThreadsDoNotChangeAnyBit) {
  const PassCase& c = GetParam();
  // 301 records split into 43 chunks of 7, or into four chunks of 64 and one of 45.
  for (const int32_t chunk : {7, 64}) {
    // The one-thread fit is the reference every other thread count and reader must match.
    const FitResult one = Fit(c, 1, chunk);
    ASSERT_FALSE(one.status.IsError()) << c.name << " code " << one.status.GetCode();
    ASSERT_FALSE(one.estimates.empty()) << c.name;
    for (const int32_t threads : {2, 3}) {
      ExpectIdentical(one, Fit(c, threads, chunk),
                      c.name + ", chunk " + std::to_string(chunk) + ", threads " + std::to_string(threads));
    }
    // Records read in place (a stream that holds them in memory) rather than
    // copied into the chunks: the same bits, on one thread and on two.
    for (const int32_t threads : {1, 2}) {
      // The block reader supplies the same records without copying them into chunks; one and two
      // threads must still give the one-thread bits.
      ExpectIdentical(one, Fit(c, threads, chunk, true),
                      c.name + " in place, chunk " + std::to_string(chunk) + ", threads " + std::to_string(threads));
    }
  }
}

// One likelihood pass at fixed parameters, as the fit makes them.
struct PassResult {
  double logLikelihood = 0.0;
  std::vector<double> gradient;
  std::vector<double> hessian;  // lower triangle, extra row included
};

// Runs a single likelihood pass at the case's fixed coefficients, without the optimizer, so only
// chunking and threading can differ between calls.
PassResult OnePass(const PassCase& c, int32_t threads, int32_t chunk) {
  QVR::QVRSettings settings = MakeSettings(c);
  settings.SetNThreads(threads);
  settings.SetPassChunkRecords(chunk);
  PassData data(std::move(settings), MakeRecords(c, kNRecords));
  QVRStatFactory factory(*data.dm);
  // The negative binomial's k must be set before the pass; the other families ignore it.
  if (c.dist == DistributionType::NegativeBinomial) factory.SetK(c.distParam);
  QVRStatus status;
  // A scale of 1.3 when the case estimates the scale, so the scale's extra gradient and
  // information terms are not evaluated at 1.
  factory.Compute(status, MakeBeta(c, *data.dm), c.estimateScale ? 1.3 : 1.0, false, false);
  EXPECT_TRUE(status.IsOK()) << c.name << " code " << status.GetCode();
  PassResult r;
  r.logLikelihood = factory.GetLogLikelihood();
  r.gradient = factory.GetGradient().GetFullGradient();
  // Includes the extra row for the scale or k, so those terms are compared too.
  const MCSymMatrix hessian = factory.GetHessian().GetFullHessian();
  for (int32_t i = 0; i < hessian.GetNRows(); ++i)
    for (int32_t j = 0; j <= i; ++j) r.hessian.push_back(hessian.GetElem(i, j));
  return r;
}

TEST_P(PassThreads, ChunkSizeChangesOnlyTheRounding) {
  const PassCase& c = GetParam();
  const PassResult whole = OnePass(c, 1, 0);  // every record in one chunk
  // Seven-record chunks on two threads sum the records in a different grouping than one chunk, so
  // only rounding may differ: 1e-12 relative for the log-likelihood, 1e-11 of the largest element
  // for the rest.
  const PassResult chunked = OnePass(c, 2, 7);
  EXPECT_NEAR(chunked.logLikelihood, whole.logLikelihood, 1e-12 * std::fabs(whole.logLikelihood)) << c.name;
  ExpectClose(chunked.gradient, whole.gradient, 1e-11, c.name + " gradient");
  ExpectClose(chunked.hessian, whole.hessian, 1e-11, c.name + " information");
}

INSTANTIATE_TEST_SUITE_P(Families, PassThreads, ::testing::ValuesIn(kFits),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// ---- The driver's contract ---------------------------------------------------

// A record stream and a stop processor that note every thread that calls
// them; the stop processor answers true once `stopAfter` records were read.
class WatchedRecords : public MCCommon::MemoryRecordIter {
 public:
  using MemoryRecordIter::MemoryRecordIter;
  // Each override notes the calling thread before delegating, so any call a worker thread makes is
  // recorded.
  bool HasMore() override {
    Note();
    return MemoryRecordIter::HasMore();
  }
  const MCCommon::Record* Next() override {
    Note();
    const MCCommon::Record* record = MemoryRecordIter::Next();
    // Only delivered records count; the counter is atomic because WatchedStop reads it.
    if (record != nullptr) ++fNRead;
    return record;
  }
  bool NewPass() override {
    Note();
    return MemoryRecordIter::NewPass();
  }
  // The lock lets calls from several threads be recorded without a race; the set keeps one entry
  // per thread, so the test compares against the procedure's thread alone.
  void Note() {
    const std::lock_guard lock(fMutex);
    fvThreads.insert(std::this_thread::get_id());
  }
  std::mutex fMutex;
  std::set<std::thread::id> fvThreads;
  std::atomic<int> fNRead{0};
};

class WatchedStop : public MCStopProcessor {
 public:
  explicit WatchedStop(const WatchedRecords& records) : fRecords(records) {}
  bool IsStopped() override {
    {
      const std::lock_guard lock(fMutex);
      fvThreads.insert(std::this_thread::get_id());
    }
    // A negative fStopAfter never stops; with 95, IsStopped answers true from the 95th record read
    // onward.
    return fStopAfter >= 0 && fRecords.fNRead.load() >= fStopAfter;
  }
  const WatchedRecords& fRecords;
  int fStopAfter = -1;
  std::mutex fMutex;
  std::set<std::thread::id> fvThreads;
};

// Notes the chunk each slot holds and the order in which slots are combined;
// each chunk's "partial sum" is a slow function of its records, so that the
// threads overlap.
class OrderWork : public IQVRChunkWork {
 public:
  // −1 marks a slot that has not yet received a chunk.
  void PrepareSlots(int32_t nSlots) override {
    fvChunkOfSlot.assign(static_cast<size_t>(nSlots), -1);
    fvRecordsOfSlot.assign(static_cast<size_t>(nSlots), 0);
  }
  // 2000 sine evaluations per record make each chunk slow enough for the threads to overlap; the
  // sum goes to an atomic sink so the loop's result is used, and each call writes only its own
  // slot.
  void ProcessChunk(int32_t slot, const QVRRecordChunk& chunk) noexcept override {
    double sum = 0.0;
    for (int32_t i = 0; i < chunk.fNRecords; ++i)
      for (int r = 0; r < 2000; ++r) sum += std::sin(chunk.GetRecord(i)[kX] + r);
    fvChunkOfSlot[static_cast<size_t>(slot)] = chunk.fIndex;
    fvRecordsOfSlot[static_cast<size_t>(slot)] = chunk.fNRecords;
    fSink.store(sum);
  }
  // Appends the chunk index, so the test can check that chunks are combined in index order, and
  // adds up the records combined.
  void CombineSlot(int32_t slot) override {
    fvCombined.push_back(fvChunkOfSlot[static_cast<size_t>(slot)]);
    fNRecords += fvRecordsOfSlot[static_cast<size_t>(slot)];
  }
  std::vector<int64_t> fvChunkOfSlot;
  std::vector<int32_t> fvRecordsOfSlot;
  std::vector<int64_t> fvCombined;
  int64_t fNRecords = 0;
  std::atomic<double> fSink{0.0};
};

struct DriverData {
  PassCase c = Case("Poisson", D::Poisson, L::Log, 0.3);
  QVR::QVRSettings settings;
  WatchedRecords records;
  std::unique_ptr<QVRDesignMatrix> dm;
  // Declared after `records` because it holds a reference to them, and members are constructed in
  // declaration order.
  WatchedStop stop{records};

  DriverData(int32_t threads, int32_t chunk) : settings(MakeSettings(c)), records(MakeRecords(c, kNRecords)) {
    settings.SetNThreads(threads);
    settings.SetPassChunkRecords(chunk);
    settings.SetStopProcessor(&stop);
    dm = std::make_unique<QVRDesignMatrix>(settings);
    QVRStatus status;
    dm->ReadRecords(status, &records);
    // ReadRecords already called the stream from this thread and counted reads, so both are
    // cleared to leave only what the pass itself does.
    const std::lock_guard lock(records.fMutex);
    records.fvThreads.clear();
    records.fNRead = 0;
  }
};

TEST(ChunkedPass, HostCallsStayOnTheProcedureThreadAndChunksCombineInOrder) {
  DriverData data(2, 10);
  OrderWork work;
  QVRChunkedPass pass(*data.dm);
  QVRStatus status;
  pass.Run(status, work);
  ASSERT_TRUE(status.IsOK());
  // 301 records at 10 per chunk: (301 + 9) / 10 = 31 chunks.
  const int64_t nChunks = (kNRecords + 9) / 10;
  ASSERT_EQ(static_cast<int64_t>(work.fvCombined.size()), nChunks);
  for (int64_t i = 0; i < nChunks; ++i) EXPECT_EQ(work.fvCombined[static_cast<size_t>(i)], i);
  EXPECT_EQ(work.fNRecords, kNRecords);
  // The expected set holds only the test's own thread, so any call from a worker thread makes the
  // sets differ.
  const std::set<std::thread::id> procedure{std::this_thread::get_id()};
  EXPECT_EQ(data.records.fvThreads, procedure);
  EXPECT_EQ(data.stop.fvThreads, procedure);
}

TEST(ChunkedPass, StopEndsThePassWithinOneChunk) {
  for (const int32_t threads : {1, 2}) {
    DriverData data(threads, 10);
    // With chunks of 10, reading may run on past record 95 by at most one chunk, hence the bound
    // 105.
    data.stop.fStopAfter = 95;
    OrderWork work;
    QVRChunkedPass pass(*data.dm);
    QVRStatus status;
    pass.Run(status, work);
    EXPECT_TRUE(status.IsCancelled()) << threads;
    EXPECT_LE(data.records.fNRead.load(), 95 + 10) << threads;
  }
}

TEST(ChunkedPass, ReadFailureAndRefusedPassEndTheParallelPass) {
  DriverData data(2, 10);
  OrderWork work;
  QVRChunkedPass pass(*data.dm);
  QVRStatus status;
  // The pass object and status are reused for both runs: with FailAtRecord(123) the run must end
  // with CantReadFile, then with FailAtRecord(−1) and RefuseNewPass(true) with NewPass.
  data.records.FailAtRecord(123);
  pass.Run(status, work);
  EXPECT_TRUE(status.IsError() && status.HasCode(ErrorCode::CantReadFile));
  data.records.FailAtRecord(-1);
  data.records.RefuseNewPass(true);
  pass.Run(status, work);
  EXPECT_TRUE(status.IsError() && status.HasCode(ErrorCode::NewPass));
}

} // namespace
