#include "host/procedure/data/DataSetFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "host/math/MCMemoryShortage.h"
#include "host/procedure/data/CaseFileWriter.h"
#include "host/procedure/data/CompressedFileStream.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/FileBytes.h"
#include "host/procedure/data/ReadAheadSource.h"
#include "host/procedure/data/StatDataFile.h"
#include "host/procedure/data/StatDataFileWriter.h"
#include "host/procedure/parser/ParserStrings.h"

namespace {

using DataResult = FileResult<std::unique_ptr<IndependentDataStore>>;

DataResult ReadWithDictionary(std::string_view dataText, const std::string& dataPath,
                              const DataDictionaryFile* dictionary, const CsvOptions& options,
                              const CsvByteRelease& release = {}) {
  std::vector<CsvColumnDeclaration> declarations;
  if (dictionary != nullptr) {
    const auto header = ReadCsvHeader(dataText, dataPath, options);
    if (!header.Ok()) return DataResult::Failure(header.Error());
    auto declared = DeclareColumns(*dictionary, header.Value(), dataPath);
    if (!declared.Ok()) return DataResult::Failure(declared.Error());
    declarations = std::move(declared.Value());
  }
  auto data = ReadCsvData(dataText, dataPath, options, declarations, release);
  if (!data.Ok() || dictionary == nullptr) return data;
  if (const FileStatus applied = ApplyDictionary(*dictionary, *data.Value()); !applied.Ok())
    return DataResult::Failure(applied.Error());
  return data;
}

// What holding the file's data needs: a double per cell at the least (a
// string takes more). The rows and columns are counted from the text, which
// is still mapped: lines after the header, and the header's delimiters.
MCMemoryShortage DataSetShortage(std::string_view text, const std::string& path, char delimiter) {
  const std::size_t headerEnd = std::min(text.find('\n'), text.size());
  const auto nVariables = static_cast<std::uint64_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(headerEnd), delimiter) + 1);
  auto nCases = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  if (nCases > 0 && text.back() == '\n') --nCases;
  return MCMemoryShortage("the " + MCGroupedCountText(nCases) + " cases of " + MCGroupedCountText(nVariables) +
                              " variables of the data file " + path,
                          nCases * nVariables * sizeof(double), true);
}

// A compressed CSV file, decompressed as it is read (CsvRecordBlocks) by a
// second thread (ReadAheadSource); with a dictionary, the header is read
// first for its declarations.
DataResult ReadCompressedCsv(const std::string& dataPath, CompressionCodec codec, const DataDictionaryFile* dictionary,
                             const CsvOptions& options) {
  auto opened = CompressedFileStream::Open(dataPath, codec);
  if (!opened.Ok()) return DataResult::Failure(opened.Error());
  CompressedFileStream& stream = *opened.Value();
  const auto read = [&]() -> DataResult {
    ReadAheadSource ahead(stream);
    std::vector<CsvColumnDeclaration> declarations;
    if (dictionary != nullptr) {
      const auto header = ReadCsvHeader(ahead, dataPath, options);
      if (!header.Ok()) return DataResult::Failure(header.Error());
      auto declared = DeclareColumns(*dictionary, header.Value(), dataPath);
      if (!declared.Ok()) return DataResult::Failure(declared.Error());
      declarations = std::move(declared.Value());
    }
    return ReadCsvData(ahead, dataPath, options, declarations);
  };
  std::optional<DataResult> data;
  try {
    data.emplace(read());
  } catch (const std::bad_alloc&) {
    // The text's size is not known without reading it through: the
    // compressed file's size is the least the data needed.
    struct stat info {};
    const std::uint64_t size = ::stat(dataPath.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    throw MCMemoryShortage("the data of the compressed data file " + dataPath, size, true);
  }
  if (const FileStatus unchanged = stream.CheckUnchanged(); !unchanged.Ok()) return DataResult::Failure(unchanged.Error());
  if (!data->Ok()) {
    // Corrupt compressed data can decompress to text that looks like a
    // faulty CSV file; the checksum at the stream's end tells. A stream that
    // is not whole explains the fault better than the text it gave.
    std::vector<char> rest(std::size_t{1} << 16);
    for (;;) {
      const FileResult<std::size_t> read = stream.Read(rest.data(), rest.size());
      if (!read.Ok()) return DataResult::Failure(read.Error());
      if (read.Value() == 0) break;
    }
    return std::move(*data);
  }
  if (dictionary == nullptr) return std::move(*data);
  if (const FileStatus applied = ApplyDictionary(*dictionary, *data->Value()); !applied.Ok())
    return DataResult::Failure(applied.Error());
  return std::move(*data);
}

} // namespace

std::string DictionaryPathBeside(std::string_view dataPath) {
  const std::size_t slash = dataPath.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? dataPath : dataPath.substr(slash + 1);
  if (base.size() > 4 && AreStringsEqualCase(base.substr(base.size() - 4), ".csv"))
    return std::string(dataPath.substr(0, dataPath.size() - 4)) + ".json";
  return std::string(dataPath) + ".json";
}

DataResult ReadDataSetFile(const std::string& dataPath, const std::string& dictionaryPath, const CsvOptions& options) {
  return ReadDataSetFile(dataPath, DataFileFormatOfPath(dataPath), dictionaryPath, options);
}

DataResult ReadDataSetFile(const std::string& dataPath, DataFileFormat format, const std::string& dictionaryPath,
                           const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  std::optional<DataDictionaryFile> dictionary;
  if (!dictionaryPath.empty()) {
    auto read = ReadDictionaryFile(dictionaryPath);
    if (!read.Ok()) return DataResult::Failure(read.Error());
    dictionary = std::move(read.Value());
  }
  if (format == DataFileFormat::CsvGzip || format == DataFileFormat::CsvZstd)
    return ReadCompressedCsv(dataPath, format == DataFileFormat::CsvGzip ? CompressionCodec::Gzip : CompressionCodec::Zstd,
                             dictionary ? &*dictionary : nullptr, options);
  if (!IsCsvFormat(format)) return ReadStatDataFile(dataPath, format, dictionary ? &*dictionary : nullptr);
  const auto bytes = [&dataPath] {
    try {
      return FileBytes::Read(dataPath);
    } catch (const std::bad_alloc&) {
      // Only a file that could not be mapped is read into memory whole.
      struct stat info {};
      const std::uint64_t size = ::stat(dataPath.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
      throw MCMemoryShortage("the text of the data file " + dataPath, size);
    }
  }();
  if (!bytes.Ok()) return DataResult::Failure(bytes.Error());
  const FileBytes& file = bytes.Value();
  std::optional<DataResult> data;
  try {
    data.emplace(ReadWithDictionary(file.View(), dataPath, dictionary ? &*dictionary : nullptr, options,
                                    [&file](std::size_t begin, std::size_t end) { file.Release(begin, end); }));
  } catch (const std::bad_alloc&) {
    throw DataSetShortage(file.View(), dataPath, options.fDelimiter);
  }
  // A file changed under the reader explains whatever the read made of it.
  if (const FileStatus unchanged = file.CheckUnchanged(); !unchanged.Ok()) return DataResult::Failure(unchanged.Error());
  return std::move(*data);
}

DataResult ReadDataSetText(std::string_view dataText, const std::string& dataPath, std::string_view dictionaryText,
                           const std::string& dictionaryPath, const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  if (dictionaryPath.empty()) return ReadWithDictionary(dataText, dataPath, nullptr, options);
  const auto dictionary = ParseDictionaryText(dictionaryText, dictionaryPath);
  if (!dictionary.Ok()) return DataResult::Failure(dictionary.Error());
  return ReadWithDictionary(dataText, dataPath, &dictionary.Value(), options);
}

FileStatus WriteDataSetFile(const IndependentDataStore& data, const std::string& dataPath, const CsvOptions& options,
                            const std::function<bool()>& stopRequested) {
  const DataFileFormat format = DataFileFormatOfPath(dataPath);
  if (IsWritableStatFormat(format)) return WriteStatDataFile(data, dataPath, format, stopRequested);
  if (format != DataFileFormat::Csv)
    return FileStatus::Failure(fmt::format("{}: korvel writes CSV uncompressed; name a .csv file (and compress it "
                                           "afterwards).",
                                           dataPath));
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return ok;
  const std::string dictionaryPath = DictionaryPathBeside(dataPath);
  const auto stopped = [&stopRequested, &dataPath]() -> std::optional<FileStatus> {
    if (!stopRequested || !stopRequested()) return std::nullopt;
    return FileStatus::Failure(dataPath + ": the write was stopped.");
  };

  AtomicFileWriter dataFile;
  if (const FileStatus opened = dataFile.Open(dataPath); !opened.Ok()) return opened;
  if (!WriteCaseFile(data, options.fDelimiter, dataFile, stopRequested)) {
    if (auto stop = stopped()) return *stop;
  }
  if (const FileStatus finished = dataFile.Finish(); !finished.Ok()) return finished;

  AtomicFileWriter dictionaryFile;
  if (const FileStatus opened = dictionaryFile.Open(dictionaryPath); !opened.Ok()) return opened;
  dictionaryFile.Write(DictionaryJson(data.Dictionary()));
  if (const FileStatus finished = dictionaryFile.Finish(); !finished.Ok()) return finished;
  if (auto stop = stopped()) return *stop;

  // Both are complete: the dictionary goes into place first, then the data.
  // Should the data's rename fail, the new dictionary file is taken away
  // again rather than left beside data it does not describe (a dictionary
  // written in place, to a device or a pipe, is gone already).
  if (const FileStatus committed = dictionaryFile.Commit(); !committed.Ok()) return committed;
  if (const FileStatus committed = dataFile.Commit(); !committed.Ok()) {
    if (!dictionaryFile.IsInPlace()) ::unlink(dictionaryFile.ReplacedFile().c_str());
    return committed;
  }
  return FileStatus::Success();
}
