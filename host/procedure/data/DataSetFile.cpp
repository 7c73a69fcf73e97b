#include "host/procedure/data/DataSetFile.h"

#include <optional>
#include <unistd.h>

#include "host/procedure/data/CaseFileWriter.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/FileBytes.h"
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

} // namespace

std::string DictionaryPathBeside(std::string_view dataPath) {
  const std::size_t slash = dataPath.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? dataPath : dataPath.substr(slash + 1);
  if (base.size() > 4 && AreStringsEqualCase(base.substr(base.size() - 4), ".csv"))
    return std::string(dataPath.substr(0, dataPath.size() - 4)) + ".json";
  return std::string(dataPath) + ".json";
}

DataResult ReadDataSetFile(const std::string& dataPath, const std::string& dictionaryPath, const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  std::optional<DataDictionaryFile> dictionary;
  if (!dictionaryPath.empty()) {
    auto read = ReadDictionaryFile(dictionaryPath);
    if (!read.Ok()) return DataResult::Failure(read.Error());
    dictionary = std::move(read.Value());
  }
  const auto bytes = FileBytes::Read(dataPath);
  if (!bytes.Ok()) return DataResult::Failure(bytes.Error());
  const FileBytes& file = bytes.Value();
  return ReadWithDictionary(file.View(), dataPath, dictionary ? &*dictionary : nullptr, options,
                            [&file](std::size_t begin, std::size_t end) { file.Release(begin, end); });
}

DataResult ReadDataSetText(std::string_view dataText, const std::string& dataPath, std::string_view dictionaryText,
                           const std::string& dictionaryPath, const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return DataResult::Failure(ok.Error());
  if (dictionaryPath.empty()) return ReadWithDictionary(dataText, dataPath, nullptr, options);
  const auto dictionary = ParseDictionaryText(dictionaryText, dictionaryPath);
  if (!dictionary.Ok()) return DataResult::Failure(dictionary.Error());
  return ReadWithDictionary(dataText, dataPath, &dictionary.Value(), options);
}

FileStatus WriteDataSetFile(const IndependentDataStore& data, const std::string& dataPath, const CsvOptions& options) {
  if (const FileStatus ok = CheckCsvDelimiter(options.fDelimiter); !ok.Ok()) return ok;
  const std::string dictionaryPath = DictionaryPathBeside(dataPath);

  AtomicFileWriter dataFile;
  if (const FileStatus opened = dataFile.Open(dataPath); !opened.Ok()) return opened;
  WriteCaseFile(data, options.fDelimiter, dataFile);
  if (const FileStatus finished = dataFile.Finish(); !finished.Ok()) return finished;

  AtomicFileWriter dictionaryFile;
  if (const FileStatus opened = dictionaryFile.Open(dictionaryPath); !opened.Ok()) return opened;
  dictionaryFile.Write(DictionaryJson(data.Dictionary()));
  if (const FileStatus finished = dictionaryFile.Finish(); !finished.Ok()) return finished;

  // Both are complete: the dictionary goes into place first, then the data.
  // Should the data's rename fail, the new dictionary is taken away again
  // rather than left beside data it does not describe.
  if (const FileStatus committed = dictionaryFile.Commit(); !committed.Ok()) return committed;
  if (const FileStatus committed = dataFile.Commit(); !committed.Ok()) {
    ::unlink(dictionaryPath.c_str());
    return committed;
  }
  return FileStatus::Success();
}
