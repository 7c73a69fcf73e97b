// A chunk of consecutive records of a pass, copied out of the record stream
// by the procedure's thread so that a worker can read them without touching
// the stream. The buffers keep their capacity from chunk to chunk.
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

  MCCommon::RecordView GetRecord(int32_t i) const {
    const std::size_t start = fvStarts[static_cast<std::size_t>(i)];
    return {fvValues.data() + start, static_cast<int>(fvStarts[static_cast<std::size_t>(i) + 1] - start)};
  }
  void Clear() {
    fNRecords = 0;
    fvValues.clear();
    fvStarts.assign(1, 0);
  }
};
