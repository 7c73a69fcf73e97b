// The one shape of every data pass: chunk, compute, combine in order.
//
// A pass over the records of a design matrix is cut into chunks of a fixed
// number of records (GetChunkRecords: from the settings, or chosen from the
// number of parameters, never from the number of threads). The partial sums
// of each chunk are formed from that chunk's records alone, starting from
// zero, and the procedure's thread adds them into the pass total strictly in
// chunk order. The arithmetic is therefore the same, bit for bit, whether one
// thread or many run the pass; only the chunk size can change the rounding.
// A pass on several machines would use the same shape.
//
// Threads. The procedure's thread reads the records (the record stream
// belongs to the host), polls the stop processor between chunks, and
// combines; it also computes chunks itself when the others are busy. Up to
// GetNThreads() − 1 workers, started for the pass and joined before Run
// returns, run nothing but IQVRChunkWork::ProcessChunk. So every call into
// the host (stop processor, progress listeners, messages, the record stream)
// stays on the procedure's thread, and a stop request ends a pass within one
// chunk (error code 1). Nothing else in the code starts threads.
//
// What a pass supplies (IQVRChunkWork, or QVRRowPass for the usual case of
// per-row sums): slots of partial sums, the work of one chunk into a slot, and
// the combination of a slot into the total. ProcessChunk may run on any
// thread, one slot per thread at a time: it must read only fixed state (the
// design matrix, the parameters of the pass) and write only its slot.
// Per-record work allocates nothing; slots and chunk buffers keep their
// memory from pass to pass. ProcessChunk must not throw (it is noexcept): an
// exception could not leave a worker thread, and a chunk's failures are the
// slot's to count (an invalid record, a missing term), never an exception.
// Whatever may allocate or fail otherwise belongs in PrepareSlots (the
// slots' Begin) or CombineSlot, on the procedure's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "engine/passes/QVRRecordChunk.h"

class QVRDesignMatrix;

class IQVRChunkWork {
 public:
  virtual ~IQVRChunkWork() = default;
  // Before the first chunk, on the procedure's thread: nSlots independent
  // slots of partial sums are needed (slots 0 … nSlots − 1).
  virtual void PrepareSlots(int32_t nSlots) = 0;
  // The partial sums of one chunk into a slot, replacing what it held.
  virtual void ProcessChunk(int32_t slot, const QVRRecordChunk& chunk) noexcept = 0;
  // On the procedure's thread, in chunk order: adds a slot into the total.
  virtual void CombineSlot(int32_t slot) = 0;
};

class QVRChunkedPass {
 public:
  explicit QVRChunkedPass(QVRDesignMatrix& designMatrix);

  // One pass over every record of the design matrix's stream. Errors:
  // NewPass (the stream refused a new pass), CantReadFile (a record could not
  // be read), code 1 (stopped by the host).
  QVR::QVRStatus& Run(QVR::QVRStatus& status, IQVRChunkWork& work);

  // From the settings, read at every pass.
  int32_t GetChunkRecords() const;
  int32_t GetNThreads() const;
  // The chunk size chosen for p parameters: large enough that combining a
  // p × p partial matrix costs little against the chunk's records.
  static int32_t DefaultChunkRecords(int32_t paramSize);

 private:
  // Reads the next chunk; false with status set when reading failed.
  bool FillChunk(QVR::QVRStatus& status, QVRRecordChunk& chunk, int64_t index);
  bool StopRequested() const;
  QVR::QVRStatus& RunSequential(QVR::QVRStatus& status, IQVRChunkWork& work);
  QVR::QVRStatus& RunParallel(QVR::QVRStatus& status, IQVRChunkWork& work, int32_t nThreads);

  QVRDesignMatrix& fDesignMatrix;
  int32_t fChunkRecords = 1;  // of the running pass
  std::vector<QVRRecordChunk> fvChunks;
};
