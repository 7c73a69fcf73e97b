/*
 * Holds one group's fixed-width records of doubles, either in a vector or in a temporary binary
 * file, and serves them again on every pass. FillDataFile drains a source iterator once and
 * chooses memory or disk from the expected size and the memory limit. OpenDataFile or NewPass
 * rewinds. Next, NextRecords and NextRecordsInPlace then read forward; they share the read count
 * fNRead and, for the file, the block buffer fvBlock with its fill fBlockRecords and position
 * fBlockPos. Discard resets all of this and removes the file, and every fill starts with it.
 */
#include "host/procedure/adapter/UADataFileIter.h"

#include <stdlib.h>  // mkstemp
#include <unistd.h>  // close

#include <algorithm>
#include <cinttypes>
#include <numeric>
#include <string>
#include <system_error>

#include "host/math/MCMV.h"
#include "host/procedure/adapter/UAInputAdapter.h"

namespace {

// Records read from the binary file at a time.
constexpr std::size_t kBlockRecords = 4096;

} // namespace

// A negative expected count is taken as 0, so HasValidCases is false for it.
UADataFileIter::UADataFileIter(const UAInputAdapter& adapter, long long nRecords, std::filesystem::path tempDir,
                               std::size_t memoryLimit)
    : fAdapter(adapter),
      fNExpected(nRecords > 0 ? nRecords : 0),
      fTempDir(std::move(tempDir)),
      fMemoryLimit(memoryLimit),
      fWidth(adapter.GetRecordSize()),
      fRecord(adapter.GetRecordSize()) {}

UADataFileIter::~UADataFileIter() { Discard(); }

// An error while removing the file is ignored. fPath is cleared, so a second Discard, such as the
// destructor's, removes nothing.
void UADataFileIter::Discard() {
  fpFile.reset();
  if (!fPath.empty()) {
    std::error_code ec;
    std::filesystem::remove(fPath, ec);
    fPath.clear();
  }
  fvMemory.clear();
  fvMemory.shrink_to_fit();
  fNRecords = 0;
  fNRead = 0;
  fBlockRecords = 0;
  fBlockPos = 0;
  fbFilled = false;
  fbOpen = false;
}

void UADataFileIter::CloseDataFile() {
  Discard();
  fFailReason = MCCommon::kFailNone;
}

bool UADataFileIter::FillDataFile(MCCommon::RecordIterator& source) {
  Discard();
  fFailReason = MCCommon::kFailNone;
  const auto width = static_cast<std::size_t>(fWidth);
  const bool sort = fAdapter.GetVarSpecs().IsMultRecode();
  const double expectedBytes = static_cast<double>(fNExpected) * static_cast<double>(width) * sizeof(double);
  // A large group goes straight to disk, unless it must be sorted first.
  File file;
  // Example with the default limit of 33,554,432 bytes: 1,000,000 expected records of 5 columns
  // take 40,000,000 bytes, so they are written to the file as they come. Records that must be
  // sorted are gathered in memory even so, and Store decides afterwards.
  if (expectedBytes > static_cast<double>(fMemoryLimit) && !sort) {
    file = CreateFile();
    if (!file) {
      Discard();
      return false;
    }
  }
  std::vector<double> data;
  if (!file) data.reserve(static_cast<std::size_t>(fNExpected) * width);
  bool ok = true;
  while (ok && source.HasMore()) {
    const MCCommon::Record* record = source.Next();
    if (record == nullptr) break;
    ok = record->Size() == fWidth;
    if (!ok) break;
    const std::span<const double> values = record->Values();
    if (file) {
      ok = std::fwrite(values.data(), sizeof(double), width, file.get()) == width;
    } else {
      data.insert(data.end(), values.begin(), values.end());
    }
    ++fNRecords;
  }
  // A source that stopped with a failure fails the fill, even when every record it gave was
  // stored.
  ok = ok && source.GetFailReason() == MCCommon::kFailNone;
  if (file) {
    // FinishFile is called first, so the file is closed even after a failed write.
    ok = FinishFile(std::move(file)) && ok;
  } else if (ok) {
    if (sort) SortByKeys(data);
    ok = Store(data);
  }
  if (!ok) {
    Discard();
    return false;
  }
  fbFilled = true;
  return true;
}

void UADataFileIter::SortByKeys(std::vector<double>& data) const {
  const auto width = static_cast<std::size_t>(fWidth);
  const auto n = static_cast<std::size_t>(fNRecords);
  if (width == 0 || n < 2) return;
  const std::vector<int>& keys = fAdapter.GetVarSpecs().GetMultRecodeKeys();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Key columns are compared in the order given, and the first unequal one decides.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (const int k : keys) {
      const double ka = data[a * width + static_cast<std::size_t>(k)];
      const double kb = data[b * width + static_cast<std::size_t>(k)];
      if (ka != kb) return ka < kb;
    }
    return false;
  });
  // Rows are gathered whole into a second buffer by the sorted index, so the data briefly take
  // twice their size.
  std::vector<double> sorted(data.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(order[i] * width), width,
                sorted.begin() + static_cast<std::ptrdiff_t>(i * width));
  }
  data.swap(sorted);
}

bool UADataFileIter::Store(std::vector<double>& data) {
  // The actual size decides here, so records gathered in memory (sorted, or more than expected)
  // still go to disk when they are over the limit.
  if (data.size() * sizeof(double) <= fMemoryLimit) {
    fvMemory.swap(data);
    return true;
  }
  return WriteFile(data);
}

UADataFileIter::File UADataFileIter::CreateFile() {
  std::error_code ec;
  const std::filesystem::path dir = fTempDir.empty() ? std::filesystem::temp_directory_path(ec) : fTempDir;
  if (ec) return File();
  std::string name = (dir / "korvel_records_XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return File();
  // The path is recorded before fdopen, so Discard removes the file mkstemp created even if fdopen
  // fails.
  fPath = name;  // from here on Discard removes it
  File file(fdopen(fd, "wb"));
  if (!file) ::close(fd);
  return file;
}

bool UADataFileIter::FinishFile(File file) {
  // Buffered data is flushed and the error flag checked before closing. release hands the FILE to
  // fclose, so the deleter does not close it a second time.
  const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && flushed;
}

bool UADataFileIter::WriteFile(const std::vector<double>& data) {
  File file = CreateFile();
  if (!file) return false;
  const bool written = std::fwrite(data.data(), sizeof(double), data.size(), file.get()) == data.size();
  return FinishFile(std::move(file)) && written;
}

bool UADataFileIter::OpenDataFile() {
  if (!fbFilled) return false;
  fNRead = 0;
  // A block fill and position of zero make the first Next read a block.
  fBlockRecords = 0;
  fBlockPos = 0;
  fFailReason = MCCommon::kFailNone;
  if (!fPath.empty()) {
    if (fpFile) {
      // A handle that is already open is rewound instead of reopened, and the block buffer is
      // kept.
      if (std::fseek(fpFile.get(), 0, SEEK_SET) != 0) return false;
    } else {
      fpFile.reset(std::fopen(fPath.c_str(), "rb"));
      if (!fpFile) return false;
      fvBlock.resize(kBlockRecords * static_cast<std::size_t>(fWidth));
    }
  }
  fbOpen = true;
  return true;
}

bool UADataFileIter::NewPass() { return OpenDataFile(); }

bool UADataFileIter::HasMore() {
  return fbOpen && fFailReason == MCCommon::kFailNone && fNRead < fNRecords;
}

bool UADataFileIter::ReadBlock() {
  const auto width = static_cast<std::size_t>(fWidth);
  // Example: 10,000 records are read in blocks of 4,096, 4,096 and 1,808. A short read makes Next
  // fail with kFailCouldNotRead.
  const auto remaining = static_cast<std::size_t>(fNRecords - fNRead);
  const std::size_t want = std::min(kBlockRecords, remaining);
  // Zero-width records take no bytes, so the block is only counted.
  if (width == 0) {
    fBlockRecords = want;
  } else {
    const std::size_t got = std::fread(fvBlock.data(), sizeof(double), want * width, fpFile.get());
    if (got != want * width) return false;
    fBlockRecords = want;
  }
  fBlockPos = 0;
  return true;
}

std::int64_t UADataFileIter::NextRecordsInPlace(std::int64_t maxRecords, const double*& values, int& width) {
  // The call returns -1 when the records are on disk. Otherwise values points into fvMemory at the
  // next unread record, even when 0 is returned.
  if (!fPath.empty()) return -1;
  width = fWidth;
  values = fvMemory.data() + static_cast<std::size_t>(fNRead) * static_cast<std::size_t>(fWidth);
  if (!HasMore() || maxRecords <= 0) return 0;
  const long long n = std::min<long long>(maxRecords, fNRecords - fNRead);
  fNRead += n;
  return n;
}

const MCCommon::Record* UADataFileIter::Next() {
  if (!HasMore()) return nullptr;
  const auto width = static_cast<std::size_t>(fWidth);
  const double* source = nullptr;
  if (fPath.empty()) {
    source = fvMemory.data() + static_cast<std::size_t>(fNRead) * width;
  } else {
    if (fBlockPos == fBlockRecords && !ReadBlock()) {
      fFailReason = MCCommon::kFailCouldNotRead;
      return nullptr;
    }
    source = fvBlock.data() + fBlockPos * width;
    ++fBlockPos;
  }
  // Each record is copied into the same fRecord, so the pointer returned shows the next record's
  // values after the next call.
  std::copy_n(source, width, fRecord.Values().begin());
  ++fNRead;
  return &fRecord;
}

std::int64_t UADataFileIter::NextRecords(std::int64_t maxRecords, std::vector<double>& values,
                                         std::vector<std::size_t>& ends) {
  const auto width = static_cast<std::size_t>(fWidth);
  std::int64_t n = 0;
  // Counts `count` records whose values were appended at `start`.
  auto record = [&](std::size_t start, std::size_t count) {
    // ends gets the end offset of each record in values. For example, start 10, width 3 and 2
    // records push 13 and 16.
    for (std::size_t i = 1; i <= count; ++i) ends.push_back(start + i * width);
    fNRead += static_cast<long long>(count);
    n += static_cast<std::int64_t>(count);
  };
  while (n < maxRecords && HasMore()) {
    const auto want = static_cast<std::size_t>(std::min<long long>(maxRecords - n, fNRecords - fNRead));
    const std::size_t start = values.size();
    if (fPath.empty()) {
      const double* source = fvMemory.data() + static_cast<std::size_t>(fNRead) * width;
      values.insert(values.end(), source, source + want * width);
      record(start, want);
    } else if (fBlockPos < fBlockRecords) {
      const std::size_t take = std::min(want, fBlockRecords - fBlockPos);
      const double* source = fvBlock.data() + fBlockPos * width;
      values.insert(values.end(), source, source + take * width);
      fBlockPos += take;
      record(start, take);
    } else {
      // With the buffer empty, the records are read straight into values, bypassing fvBlock. On a
      // short read the partial run is cut off and the fail reason is set, so HasMore then stays
      // false.
      values.resize(start + want * width);
      if (width > 0 && std::fread(values.data() + start, sizeof(double), want * width, fpFile.get()) != want * width) {
        values.resize(start);
        fFailReason = MCCommon::kFailCouldNotRead;
        break;
      }
      record(start, want);
    }
  }
  return n;
}

bool UADataFileIter::GetTextFile(const std::filesystem::path& path) const {
  if (!fbFilled) return false;
  File out(std::fopen(path.c_str(), "w"));
  if (!out) return false;
  const auto width = static_cast<std::size_t>(fWidth);
  File in;
  // A separate handle reads the file, so an open reading pass is not moved.
  if (!fPath.empty()) {
    in.reset(std::fopen(fPath.c_str(), "rb"));
    if (!in) return false;
  }
  std::vector<double> row(width);
  bool ok = true;
  for (long long r = 0; ok && r < fNRecords; ++r) {
    if (in) {
      ok = std::fread(row.data(), sizeof(double), width, in.get()) == width;
    } else {
      std::copy_n(fvMemory.data() + static_cast<std::size_t>(r) * width, width, row.begin());
    }
    for (std::size_t c = 0; ok && c < width; ++c) {
      const char* sep = c == 0 ? "" : "\t";
      ok = MCMV::IsMissing(row[c]) ? std::fprintf(out.get(), "%s.", sep) >= 0
                                   : std::fprintf(out.get(), "%s%.17g", sep, row[c]) >= 0;
    }
    ok = ok && std::fputc('\n', out.get()) != EOF;
  }
  // The output file is closed by its deleter; only the flush is checked.
  ok = ok && std::fflush(out.get()) == 0;
  return ok;
}
