// A chunk of consecutive records of a pass, handed out by the record stream
// on the procedure's thread so that a worker can read them without touching
// the stream: where the stream holds its records in memory (in place, fixed
// width), the chunk points at them; otherwise they are copied into the
// chunk's buffers, which keep their capacity from chunk to chunk. Reading in
// place also spares the procedure's thread the copy, and the threads the
// cache lines of the buffers that a copy moves from one processor core to
// another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/math/MCRecord.h"

struct QVRRecordChunk {
  // Index of the chunk in its pass (0, 1, …).
  int64_t fIndex = 0;
  int32_t fNRecords = 0;
  std::vector<double> fvValues;       // the records, one after another
  std::vector<std::size_t> fvStarts;  // record i: [fvStarts[i], fvStarts[i + 1])
  // The records in place (then fvValues and fvStarts are unused): record i
  // at fpInPlace + i · fWidth.
  const double* fpInPlace = nullptr;
  int fWidth = 0;

  MCCommon::RecordView GetRecord(int32_t i) const {
    if (fpInPlace != nullptr) return {fpInPlace + static_cast<std::size_t>(i) * static_cast<std::size_t>(fWidth), fWidth};
    const std::size_t start = fvStarts[static_cast<std::size_t>(i)];
    return {fvValues.data() + start, static_cast<int>(fvStarts[static_cast<std::size_t>(i) + 1] - start)};
  }
  void Clear() {
    fNRecords = 0;
    fpInPlace = nullptr;
    fWidth = 0;
    fvValues.clear();
    fvStarts.assign(1, 0);
  }
};
