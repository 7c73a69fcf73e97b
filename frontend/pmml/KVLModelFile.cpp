/*
 * Wraps a PMML pooling object for one run. Make prefers the model file when both are named, and
 * that choice also decides whether the covariance matrix goes into each document. Export renders a
 * group's document in memory and stages it under the group's file name. AddNotes lists the files
 * the pool reports as written.
 */
#include "frontend/pmml/KVLModelFile.h"

#include <sstream>

#include "host/procedure/output/BpProcedure.h"

std::unique_ptr<KVLModelFile> KVLModelFile::Make(const KVLValidSpecs& specs, bool splitFiles) {
  if (!specs.GetOutfileModel().empty()) return std::make_unique<KVLModelFile>(specs.GetOutfileModel(), true, splitFiles);
  if (!specs.GetOutfileParameter().empty()) {
    return std::make_unique<KVLModelFile>(specs.GetOutfileParameter(), false, splitFiles);
  }
  return nullptr;
}

KVLModelFile::KVLModelFile(std::string path, bool withCovariance, bool splitFiles)
    : fPooling(std::move(path), splitFiles), fbWithCovariance(withCovariance) {}

FileStatus KVLModelFile::Export(IQVRAlgorithm& component, const QVRPMMLMetadata& metadata, int split) {
  const std::string name = GetFileName(split);
  std::ostringstream document;
  QVR::QVRStatus status;
  // When the export fails, the failure message carries the component's status text and nothing is
  // staged for that group.
  if (component.ExportPMML(status, &metadata, document, fbWithCovariance).IsError()) {
    return FileStatus::Failure(name + ": the model document could not be made (" + std::string(status.GetText()) +
                               ").");
  }
  return fPooling.AddDocument(name, document.str());
}

void KVLModelFile::AddNotes(BpProcedure& procedure) const {
  std::vector<BpNoteEntry> entries;
  for (const std::string& file : fPooling.GetWrittenFiles()) {
    entries.push_back({fbWithCovariance ? "Model File" : "Parameter File", BpString::Verbatim(file)});
  }
  // No notes are added when no file was written.
  if (!entries.empty()) procedure.AddNotes(entries);
}
