// The model files of one command: one PMML document per split group under
// split files, named from the file the user gave by the host's pooling rule
// ("model.xml" -> "model_split1.xml", "model_split2.xml", ...: the group's
// number, counted from 1 in data order, before the extension), or the given
// file itself without split files.
//
// A document is staged as it is made (written under a temporary name beside
// its target and synced); CompletePMML, after the run, renames every staged
// document onto its name. A run that ends without CompletePMML (cancelled,
// or destroyed on an error) leaves no file behind, and an earlier file of a
// target's name stays as it was until its rename.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/data/AtomicFileWriter.h"
#include "host/procedure/data/FileResult.h"

class VEXA_PMMLPooling {
 public:
  VEXA_PMMLPooling(std::string path, bool splitFiles);
  ~VEXA_PMMLPooling();
  VEXA_PMMLPooling(const VEXA_PMMLPooling&) = delete;
  VEXA_PMMLPooling& operator=(const VEXA_PMMLPooling&) = delete;

  // The file of split group `split` (0-based).
  std::string GetCurrentPMMLName(int split) const;
  // Stages `document` for the file `name`; nothing is staged on failure.
  FileStatus AddDocument(const std::string& name, std::string_view document);
  // Renames every staged document onto its file, in the order staged. Each
  // file is written or not on its own; the first failure is reported.
  FileStatus CompletePMML();
  // The files written by CompletePMML, in order.
  const std::vector<std::string>& GetWrittenFiles() const { return fvWritten; }

 private:
  std::string fPath;
  bool fbSplitFiles;
  std::vector<std::unique_ptr<AtomicFileWriter>> fvStaged;
  std::vector<std::string> fvWritten;
};
