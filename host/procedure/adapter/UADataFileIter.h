// The record file of one split group: the encoded records written once (by
// the pass that fills it) and read again as often as the model needs.
//
// Records are fixed-width rows of doubles kept bit for bit. A small group's
// records stay in memory; a larger one's go to a binary file in the
// temporary directory. With multiple-record recoding (UAVarValidSpecs) the
// records are stored sorted by the key columns, data order kept among equal
// keys.
//
// Life of the file: FillDataFile creates it and leaves it closed;
// OpenDataFile opens it for reading (NewPass reopens it as needed);
// CloseDataFile closes and removes it, after which the iterator is empty. A
// fill that fails removes what it wrote, and the destructor removes the
// file whatever happened, so no record file outlives its split's fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/math/MCRecord.h"
#include "host/math/MCRecordIterator.h"

class UAInputAdapter;

class UADataFileIter final : public MCCommon::MultiPassRecordIter {
 public:
  // Groups whose records take at most this many bytes stay in memory.
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{32} << 20;

  // `nRecords` is the number of records the group is expected to hold (its
  // used cases); `tempDir` empty means the system's temporary directory.
  UADataFileIter(const UAInputAdapter& adapter, long long nRecords, std::filesystem::path tempDir = {},
                 std::size_t memoryLimit = kDefaultMemoryLimit);
  ~UADataFileIter() override;
  UADataFileIter(const UADataFileIter&) = delete;
  UADataFileIter& operator=(const UADataFileIter&) = delete;

  // False when the group has no record to hold.
  bool HasValidCases() const { return fNExpected > 0; }

  // Writes every record of `source` (from where it stands) and leaves the
  // file closed. False, with nothing kept, when the source fails, a record
  // has the wrong width, or the file cannot be written.
  bool FillDataFile(MCCommon::RecordIterator& source);
  // Opens the filled records for reading at the first record; false when
  // nothing was filled or the file cannot be opened.
  bool OpenDataFile();
  bool IsDataFileOpen() const { return fbOpen; }
  // Closes and removes the record file.
  void CloseDataFile();

  // Writes the records as text, one per line, values separated by a tab,
  // each with 17 significant digits (so that it reads back to the same
  // double) and "." for the system-missing value. False when nothing was
  // filled or the text file cannot be written.
  bool GetTextFile(const std::filesystem::path& path) const;

  long long GetNRecords() const { return fNRecords; }
  int GetRecordSize() const { return fWidth; }
  bool IsFilled() const { return fbFilled; }
  // The binary file, empty while the records are in memory.
  const std::filesystem::path& GetPath() const { return fPath; }

  bool NewPass() override;
  bool HasMore() override;
  const MCCommon::Record* Next() override;
  // Whole runs of records: from memory, from what is left of the read
  // buffer, then straight from the file into `values`.
  std::int64_t NextRecords(std::int64_t maxRecords, std::vector<double>& values,
                           std::vector<std::size_t>& ends) override;
  // The records held in memory, in place; −1 for the record file (read by
  // blocks: mapping it would hold its pages, or fault them in again at every
  // pass once given back).
  std::int64_t NextRecordsInPlace(std::int64_t maxRecords, const double*& values, int& width) override;
  std::int32_t GetFailReason() const override { return fFailReason; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  bool Store(std::vector<double>& data);
  File CreateFile();
  static bool FinishFile(File file);
  bool WriteFile(const std::vector<double>& data);
  void SortByKeys(std::vector<double>& data) const;
  bool ReadBlock();
  void Discard();

  const UAInputAdapter& fAdapter;
  long long fNExpected;
  std::filesystem::path fTempDir;
  std::size_t fMemoryLimit;
  int fWidth;

  std::vector<double> fvMemory;  // records in memory (when not on disk)
  std::filesystem::path fPath;   // the binary file (when on disk)
  File fpFile;
  std::vector<double> fvBlock;   // read buffer of whole records
  std::size_t fBlockRecords = 0;
  std::size_t fBlockPos = 0;

  MCCommon::Record fRecord;
  long long fNRecords = 0;
  long long fNRead = 0;
  std::int32_t fFailReason = MCCommon::kFailNone;
  bool fbFilled = false;
  bool fbOpen = false;
};
