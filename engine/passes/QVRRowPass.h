// The usual data pass: sums over the sparse rows of the valid records, run
// through the chunk-and-combine pass (QVRChunkedPass.h).
//
// A pass supplies its partial sums as a Slot type with
//   void Clear();                       zero the sums (start of a chunk)
//   void Add(const QVRSparseRow& row);  one valid record's row (also a row
//                                       whose fbInvalid is set: the slot
//                                       decides what that counts as)
// or, in place of Add, a member template
//   template <class ForEachRow> void AddRows(const ForEachRow& forEachRow);
// that calls forEachRow(add) once per chunk, add being called with each row
// in turn: a slot that chooses its per-record function by the model (a
// switch, a virtual call) then chooses once per chunk, and the chosen
// function is inlined into the loop over the rows. The row given to add
// stays as it is until the add after the next one returns (two rows take
// turns), so that a slot can hold a record back and add it with the next.
// and three callbacks: Make (a new slot), Begin (called for every slot at the
// start of each pass, on the procedure's thread: copy there whatever the
// pass's parameters are and reserve the memory the sums take, so that Add
// reads only its own slot and fixed state and neither allocates nor throws:
// ProcessChunk is noexcept) and Combine (add a slot into the pass total, on the procedure's
// thread, in chunk order). Records that fail the design matrix's checks are
// skipped, as the first pass counted them already. A Slot is declared
// alignas(kQVRCacheLine), so that the sums two threads add into at the same
// time never share a cache line.
//
//   QVRRowPass<MySums> pass(designMatrix, {make, begin, combine});
//   QVRChunkedPass(designMatrix).Run(status, pass);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRSparseRow.h"
#include "engine/passes/QVRChunkedPass.h"

template <class Slot>
class QVRRowPass final : public IQVRChunkWork {
  static_assert(alignof(Slot) >= kQVRCacheLine, "a slot takes cache lines of its own");

 public:
  // Whether the slot takes the rows of a chunk through AddRows.
  static constexpr bool kAddsRows = requires(Slot& slot) { slot.AddRows([](auto&&) {}); };

  struct Callbacks {
    std::function<std::unique_ptr<Slot>()> fMake;
    std::function<void(Slot&)> fBegin;  // may be empty
    std::function<void(Slot&)> fCombine;
  };

  QVRRowPass(const QVRDesignMatrix& designMatrix, Callbacks callbacks)
      : fDesignMatrix(designMatrix), fCallbacks(std::move(callbacks)) {}

  void PrepareSlots(int32_t nSlots) override {
    while (static_cast<int32_t>(fvSlots.size()) < nSlots) {
      fvSlots.push_back(fCallbacks.fMake());
      fvRows.emplace_back();
      fDesignMatrix.PrepareSparseRow(fvRows.back()[0]);
      if (kAddsRows) fDesignMatrix.PrepareSparseRow(fvRows.back()[1]);
    }
    if (fCallbacks.fBegin) {
      for (int32_t s = 0; s < nSlots; ++s) fCallbacks.fBegin(*fvSlots[static_cast<size_t>(s)]);
    }
  }

  void ProcessChunk(int32_t slot, const QVRRecordChunk& chunk) noexcept override {
    Slot& sums = *fvSlots[static_cast<size_t>(slot)];
    std::array<QVRSparseRow, 2>& rows = fvRows[static_cast<size_t>(slot)];
    sums.Clear();
    if constexpr (kAddsRows) {
      sums.AddRows([this, &chunk, &rows](auto&& add) {
        int32_t turn = 0;
        for (int32_t i = 0; i < chunk.fNRecords; ++i) {
          QVRSparseRow& row = rows[static_cast<size_t>(turn)];
          if (fDesignMatrix.GetSparseRow(chunk.GetRecord(i), row)) {
            add(static_cast<const QVRSparseRow&>(row));
            turn ^= 1;
          }
        }
      });
    } else {
      QVRSparseRow& row = rows[0];
      for (int32_t i = 0; i < chunk.fNRecords; ++i) {
        if (fDesignMatrix.GetSparseRow(chunk.GetRecord(i), row)) sums.Add(row);
      }
    }
  }

  void CombineSlot(int32_t slot) override { fCallbacks.fCombine(*fvSlots[static_cast<size_t>(slot)]); }

 private:
  const QVRDesignMatrix& fDesignMatrix;
  Callbacks fCallbacks;
  std::vector<std::unique_ptr<Slot>> fvSlots;
  std::vector<std::array<QVRSparseRow, 2>> fvRows;
};
