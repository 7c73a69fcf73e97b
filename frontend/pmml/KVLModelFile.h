// The model file of one run (OUTFILE MODEL, with the covariance matrix of
// the estimates, or OUTFILE PARAMETER, without): each fitted split group's
// PMML document, made by its component from the group's metadata and staged
// in the pooling object under the group's name; at the end of the run the
// documents are written, each complete or not at all, and listed in the
// notes ("Model File" or "Parameter File", one row per file).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "export/QVRPMMLMetadata.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/VEXA_PMMLPooling.h"

class BpProcedure;

class KVLModelFile {
 public:
  // Null when the command names no model file.
  static std::unique_ptr<KVLModelFile> Make(const KVLValidSpecs& specs, bool splitFiles);
  KVLModelFile(std::string path, bool withCovariance, bool splitFiles);

  // The file of split group `split` (0-based).
  std::string GetFileName(int split) const { return fPooling.GetCurrentPMMLName(split); }
  // The component's document of group `split`, staged. Failure: the
  // component's status (the document could not be made) or the file's error.
  FileStatus Export(IQVRAlgorithm& component, const QVRPMMLMetadata& metadata, int split);
  // Writes every staged document (VEXA_PMMLPooling::CompletePMML).
  FileStatus Complete() { return fPooling.CompletePMML(); }
  // The notes rows of the files written.
  void AddNotes(BpProcedure& procedure) const;

 private:
  VEXA_PMMLPooling fPooling;
  bool fbWithCovariance;
};
