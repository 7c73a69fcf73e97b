// The run's model file (OUTFILE MODEL or PARAMETER): each fitted group's
// document is made right after its fit, while the group's categories are
// the adapter's current ones, and all are written once the fits are done.
// A document that cannot be made or written, or whose file is one that the
// run reads or writes itself, is an error of the run (the output file error,
// then what went wrong); the tables of the group's fit are shown all the same.
#include "frontend/driver/KVLDriverRun.h"
#include "frontend/driver/KVLProcAdapter.h"
#include "frontend/driver/KVLSameFile.h"
#include "frontend/pmml/KVLModelFile.h"
#include "frontend/pmml/KVLPMMLMetadata.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

void KVLDriverRun::ExportModel(const Split& split) {
  if (!fpModelFile || !split.fpComponent || !split.fpSettings) return;
  const int group = fpIter->GetSplitNumber();
  FileStatus staged = FileStatus::Success();
  const std::string name = fpModelFile->GetFileName(group);
  if (const std::string* reserved = KVLFindReserved(fHost.fvReservedFiles, name)) {
    staged = FileStatus::Failure("The model file " + name + " would replace " + *reserved +
                                 ", which this run reads or writes itself; name another file.");
  }
  if (staged.Ok()) {
    const QVRPMMLMetadata metadata = MakePMMLMetadata(*split.fpSettings, fLayout.GetVarSpecs(),
                                                      fHost.fpData->Dictionary(), *fpAdapter, fHost.fApplication);
    staged = fpModelFile->Export(*split.fpComponent, metadata, group);
  }
  if (staged.Ok()) return;
  fStatusMessages.ReportStatus(QVRStatus(ErrorCode::OutputFileError, false), Details(split));
  fMessages.Message(MessageLevel::Error, staged.Error());
}

void KVLDriverRun::CompleteModelFile() {
  if (!fpModelFile) return;
  if (const FileStatus written = fpModelFile->Complete(); !written.Ok()) {
    fProcedure.ClearSplit();
    fStatusMessages.SetSplit(false, {});
    fStatusMessages.ReportStatus(QVRStatus(ErrorCode::OutputFileError, false), KVLStatusDetails{});
    fMessages.Message(MessageLevel::Error, written.Error());
  }
}
