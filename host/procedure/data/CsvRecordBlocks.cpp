#include "host/procedure/data/CsvRecordBlocks.h"

#include <algorithm>
#include <cstring>

CsvRecordBlocks::CsvRecordBlocks(CsvTextSource& source, std::size_t blockSize)
    : fSource(source), fpBuffer(new char[std::max<std::size_t>(blockSize, 1)]), fCapacity(std::max<std::size_t>(blockSize, 1)) {}

std::size_t CsvRecordBlocks::LastRecordEnd() const {
  const char* const data = fpBuffer.get();
  // The quotes before a line end decide whether it ends a record: counted
  // once over the buffer (a vectorized count), then walked back from the end
  // until the first line end that qualifies, mostly within the last record.
  auto quotes = static_cast<std::size_t>(std::count(data, data + fFill, '"'));
  for (std::size_t i = fFill; i-- > 0;) {
    if (data[i] == '"') {
      --quotes;
      continue;
    }
    if (data[i] != '\n' || quotes % 2 != 0) continue;
    std::size_t last = i; // the record's last byte lies before its line end and any CRs
    while (last > 0 && data[last - 1] == '\r') --last;
    // The text's byte-order mark is no content: a line of it alone is blank.
    const bool markAlone = fbTextStart && last == 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    if (last > 0 && data[last - 1] != '\n' && !markAlone) return i + 1;
  }
  return 0;
}

FileStatus CsvRecordBlocks::Next(std::string_view& block) {
  // What follows the last block moves to the front.
  std::memmove(fpBuffer.get(), fpBuffer.get() + fBlock, fFill - fBlock);
  fFill -= fBlock;
  fBlock = 0;
  for (;;) {
    while (!fbSourceEnd && fFill < fCapacity) {
      const FileResult<std::size_t> got = fSource.Read(fpBuffer.get() + fFill, fCapacity - fFill);
      if (!got.Ok()) return FileStatus::Failure(got.Error());
      if (got.Value() == 0) fbSourceEnd = true;
      fFill += got.Value();
    }
    fBlock = fbSourceEnd ? fFill : LastRecordEnd();
    if (fBlock > 0 || fbSourceEnd) break;
    // One record fills the buffer: a larger one.
    const std::size_t capacity = fCapacity * 2;
    std::unique_ptr<char[]> larger(new char[capacity]);
    std::memcpy(larger.get(), fpBuffer.get(), fFill);
    fpBuffer = std::move(larger);
    fCapacity = capacity;
  }
  block = std::string_view(fpBuffer.get(), fBlock);
  fbTextStart = false;
  return FileStatus::Success();
}

FileStatus CsvRecordBlocks::Rewind() {
  if (const FileStatus rewound = fSource.Rewind(); !rewound.Ok()) return rewound;
  fFill = 0;
  fBlock = 0;
  fbSourceEnd = false;
  fbTextStart = true;
  return FileStatus::Success();
}
