/*
 * Stages PMML documents in AtomicFileWriters and commits them together in CompletePMML, recording
 * each path that was committed.
 */
#include "host/procedure/data/VEXA_PMMLPooling.h"

#include <filesystem>
#include <utility>

VEXA_PMMLPooling::VEXA_PMMLPooling(std::string path, bool splitFiles)
    : fPath(std::move(path)), fbSplitFiles(splitFiles) {}

VEXA_PMMLPooling::~VEXA_PMMLPooling() = default;

// With split files, split 0 of "out/model.xml" is named "out/model_split1.xml"; without them,
// every split uses the same path.
std::string VEXA_PMMLPooling::GetCurrentPMMLName(int split) const {
  if (!fbSplitFiles) return fPath;
  std::filesystem::path path(fPath);
  const std::string name = path.stem().string() + "_split" + std::to_string(split + 1) + path.extension().string();
  path.replace_filename(name);
  return path.string();
}

FileStatus VEXA_PMMLPooling::AddDocument(const std::string& name, std::string_view document) {
  auto writer = std::make_unique<AtomicFileWriter>();
  if (const FileStatus opened = writer->Open(name); !opened.Ok()) return opened;
  writer->Write(document);
  if (const FileStatus finished = writer->Finish(); !finished.Ok()) return finished;
  fvStaged.push_back(std::move(writer));
  return FileStatus::Success();
}

// Tries to commit every staged file even after one fails, returns the first failure, and clears
// the staged list in every case.
FileStatus VEXA_PMMLPooling::CompletePMML() {
  FileStatus result = FileStatus::Success();
  for (std::unique_ptr<AtomicFileWriter>& writer : fvStaged) {
    const FileStatus committed = writer->Commit();
    if (committed.Ok()) {
      fvWritten.push_back(writer->Path());
    } else if (result.Ok()) {
      result = committed;
    }
  }
  fvStaged.clear();
  return result;
}
