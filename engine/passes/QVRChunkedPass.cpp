#include "engine/passes/QVRChunkedPass.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCRecordIterator.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

constexpr int32_t kMinChunkRecords = 8192;
constexpr int32_t kMaxChunkRecords = 1 << 20;

// The slots of a parallel pass. Chunk i uses slot i mod S; slot s is free
// again once its chunk has been combined. States move Free → Ready (filled by
// the procedure's thread) → Busy (taken by a thread) → Done (its partial sums
// formed) → Free (combined).
enum class SlotState { Free, Ready, Busy, Done };

class Schedule {
 public:
  // The queue of ready slots is a ring of one place per slot, so that chunks
  // allocate nothing.
  explicit Schedule(int32_t nSlots)
      : fvState(static_cast<size_t>(nSlots), SlotState::Free), fvRing(static_cast<size_t>(nSlots), -1) {}

  void MarkReady(int32_t slot) {
    {
      const std::lock_guard lock(fMutex);
      fvState[slot] = SlotState::Ready;
      fvRing[(fHead + fCount) % fvRing.size()] = slot;
      ++fCount;
    }
    fWorkReady.notify_one();
  }
  // A ready slot for a worker; −1 when the pass is over.
  int32_t WaitForWork() {
    std::unique_lock lock(fMutex);
    fWorkReady.wait(lock, [this] { return fbQuit || fCount > 0; });
    if (fbQuit) return -1;
    return TakeLocked();
  }
  // A ready slot for the procedure's thread, or −1 without waiting.
  int32_t TryTakeWork() {
    const std::lock_guard lock(fMutex);
    return fCount > 0 ? TakeLocked() : -1;
  }
  void MarkDone(int32_t slot) {
    {
      const std::lock_guard lock(fMutex);
      fvState[slot] = SlotState::Done;
    }
    fWorkDone.notify_all();
  }
  bool IsDone(int32_t slot) {
    const std::lock_guard lock(fMutex);
    return fvState[slot] == SlotState::Done;
  }
  void WaitDone(int32_t slot) {
    std::unique_lock lock(fMutex);
    fWorkDone.wait(lock, [&] { return fvState[slot] == SlotState::Done; });
  }
  void MarkFree(int32_t slot) {
    const std::lock_guard lock(fMutex);
    fvState[slot] = SlotState::Free;
  }
  void Quit() {
    {
      const std::lock_guard lock(fMutex);
      fbQuit = true;
    }
    fWorkReady.notify_all();
  }

 private:
  // The oldest ready slot (chunk order).
  int32_t TakeLocked() {
    const int32_t slot = fvRing[fHead];
    fHead = (fHead + 1) % fvRing.size();
    --fCount;
    fvState[slot] = SlotState::Busy;
    return slot;
  }

  std::mutex fMutex;
  std::condition_variable fWorkReady;
  std::condition_variable fWorkDone;
  std::vector<SlotState> fvState;
  std::vector<int32_t> fvRing;
  size_t fHead = 0;
  size_t fCount = 0;
  bool fbQuit = false;
};

// Ends the workers and joins them on every way out of a parallel pass.
class Workers {
 public:
  explicit Workers(Schedule& schedule) : fSchedule(schedule) {}
  ~Workers() {
    fSchedule.Quit();
    for (std::thread& t : fvThreads) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // False when no thread could be started.
  bool Start(int32_t n, IQVRChunkWork& work, const std::vector<QVRRecordChunk>& chunks) {
    fvThreads.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      try {
        fvThreads.emplace_back([this, &work, &chunks] {
          for (int32_t slot = fSchedule.WaitForWork(); slot >= 0; slot = fSchedule.WaitForWork()) {
            work.ProcessChunk(slot, chunks[static_cast<size_t>(slot)]);
            fSchedule.MarkDone(slot);
          }
        });
      } catch (const std::system_error&) {
        break;  // the threads started so far do the work
      }
    }
    return !fvThreads.empty();
  }

 private:
  Schedule& fSchedule;
  std::vector<std::thread> fvThreads;
};

} // namespace

QVRChunkedPass::QVRChunkedPass(QVRDesignMatrix& designMatrix) : fDesignMatrix(designMatrix) {}

int32_t QVRChunkedPass::GetChunkRecords() const {
  const int32_t chunk = fDesignMatrix.GetSettings().GetPassChunkRecords();
  return chunk > 0 ? chunk : DefaultChunkRecords(fDesignMatrix.GetParamSize());
}

int32_t QVRChunkedPass::GetNThreads() const { return std::max<int32_t>(1, fDesignMatrix.GetSettings().GetNThreads()); }

int32_t QVRChunkedPass::DefaultChunkRecords(int32_t paramSize) {
  // Combining a chunk adds p² values; a chunk of at least p²/4 records keeps
  // that well below the chunk's own work.
  const int64_t p = std::max<int64_t>(paramSize, 1);
  return static_cast<int32_t>(std::clamp<int64_t>(p * p / 4, kMinChunkRecords, kMaxChunkRecords));
}

bool QVRChunkedPass::StopRequested() const {
  MCStopProcessor* stop = fDesignMatrix.GetSettings().GetStopProcessor();
  return stop != nullptr && stop->IsStopped();
}

bool QVRChunkedPass::FillChunk(QVRStatus& status, QVRRecordChunk& chunk, int64_t index) {
  MCCommon::MultiPassRecordIter& iterator = *fDesignMatrix.GetIterator();
  chunk.Clear();
  chunk.fIndex = index;
  const double* inPlace = nullptr;
  int width = 0;
  const int64_t n = iterator.NextRecordsInPlace(fChunkRecords, inPlace, width);
  if (n >= 0) {
    chunk.fNRecords = static_cast<int32_t>(n);
    chunk.fpInPlace = inPlace;
    chunk.fWidth = width;
  } else {
    chunk.fNRecords = static_cast<int32_t>(iterator.NextRecords(fChunkRecords, chunk.fvValues, chunk.fvStarts));
  }
  if (chunk.fNRecords < fChunkRecords && iterator.GetFailReason() == MCCommon::kFailCouldNotRead) {
    status = QVRStatus(ErrorCode::CantReadFile, false);
    return false;
  }
  return true;
}

QVRStatus& QVRChunkedPass::Run(QVRStatus& status, IQVRChunkWork& work) {
  status = QVRStatus();
  if (fDesignMatrix.GetIterator() == nullptr || !fDesignMatrix.NewPass())
    return status = QVRStatus(ErrorCode::NewPass, false);
  if (StopRequested()) return status = QVRStatus::Cancelled();
  fChunkRecords = GetChunkRecords();
  // Workers only pay when there are several chunks to share.
  const int64_t nChunks = (static_cast<int64_t>(fDesignMatrix.GetNRecords()) + fChunkRecords - 1) / fChunkRecords;
  const int32_t threads = static_cast<int32_t>(std::min<int64_t>(GetNThreads(), nChunks));
  return threads > 1 ? RunParallel(status, work, threads) : RunSequential(status, work);
}

QVRStatus& QVRChunkedPass::RunSequential(QVRStatus& status, IQVRChunkWork& work) {
  fvChunks.resize(1);
  work.PrepareSlots(1);
  QVRRecordChunk& chunk = fvChunks[0];
  for (int64_t index = 0;; ++index) {
    if (!FillChunk(status, chunk, index)) return status;
    if (chunk.fNRecords == 0) break;
    work.ProcessChunk(0, chunk);
    work.CombineSlot(0);
    if (StopRequested()) return status = QVRStatus::Cancelled();
  }
  return status;
}

QVRStatus& QVRChunkedPass::RunParallel(QVRStatus& status, IQVRChunkWork& work, int32_t nThreads) {
  // Two slots per thread and one more: the procedure's thread reads the next
  // chunks while every thread computes, and when a thread is held up (by
  // other programs on a busy machine) the others go on with the chunks after
  // its own instead of waiting for it to be combined first.
  const int32_t nSlots = 2 * nThreads + 1;
  fvChunks.resize(static_cast<size_t>(nSlots));
  work.PrepareSlots(nSlots);
  Schedule schedule(nSlots);
  Workers workers(schedule);
  if (!workers.Start(nThreads - 1, work, fvChunks)) return RunSequential(status, work);

  int64_t nextRead = 0;
  int64_t nextCombine = 0;
  bool atEnd = false;
  auto slotOf = [nSlots](int64_t chunk) { return static_cast<int32_t>(chunk % nSlots); };
  for (;;) {
    // Combine every finished chunk that is next in order.
    while (nextCombine < nextRead && schedule.IsDone(slotOf(nextCombine))) {
      work.CombineSlot(slotOf(nextCombine));
      schedule.MarkFree(slotOf(nextCombine));
      ++nextCombine;
    }
    if (StopRequested()) return status = QVRStatus::Cancelled();
    if (atEnd && nextCombine == nextRead) break;
    // Read the next chunk while a slot is free.
    if (!atEnd && nextRead - nextCombine < nSlots) {
      QVRRecordChunk& chunk = fvChunks[static_cast<size_t>(slotOf(nextRead))];
      if (!FillChunk(status, chunk, nextRead)) return status;
      if (chunk.fNRecords == 0) {
        atEnd = true;
      } else {
        schedule.MarkReady(slotOf(nextRead));
        ++nextRead;
      }
      continue;
    }
    // Nothing to read: compute a waiting chunk here, or wait for the next
    // one in order.
    const int32_t slot = schedule.TryTakeWork();
    if (slot >= 0) {
      work.ProcessChunk(slot, fvChunks[static_cast<size_t>(slot)]);
      schedule.MarkDone(slot);
    } else {
      schedule.WaitDone(slotOf(nextCombine));
    }
  }
  return status;
}
