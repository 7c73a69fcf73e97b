// The run's model file (OUTFILE MODEL or PARAMETER): each fitted group's
// document is made right after its fit, while the group's categories are
// the adapter's current ones, and all are written once the fits are done.
// A document that cannot be made or written is an error of the run (the
// output file error, then what went wrong); the tables of the group's fit
// are shown all the same.
#include "frontend/KVLDriverRun.h"
#include "frontend/KVLProcAdapter.h"
#include "frontend/KVLTableNotes.h"
#include "frontend/pmml/KVLModelFile.h"
#include "frontend/pmml/KVLPMMLMetadata.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

void KVLDriverRun::ExportModel(const Split& split) {
  if (!fpModelFile || !split.fpComponent || !split.fpSettings) return;
  const QVRPMMLMetadata metadata = MakePMMLMetadata(*split.fpSettings, fLayout.GetVarSpecs(),
                                                    fHost.fpData->Dictionary(), *fpAdapter, fHost.fApplication);
  const FileStatus staged = fpModelFile->Export(*split.fpComponent, metadata, fpIter->GetSplitNumber());
  if (staged.Ok()) return;
  fbFileFailed = true;
  fStatusMessages.ReportStatus(QVRStatus(ErrorCode::OutputFileError, false), Details(split));
  fMessages.Message(MessageLevel::Error, staged.Error());
}

void KVLDriverRun::CompleteModelFile() {
  fProcedure.ClearSplit();
  KVLTableNotes::AddFiles(fProcedure, fSpecs);
  if (!fpModelFile) return;
  if (const FileStatus written = fpModelFile->Complete(); !written.Ok()) {
    fbFileFailed = true;
    fStatusMessages.SetSplit(false, {});
    fStatusMessages.ReportStatus(QVRStatus(ErrorCode::OutputFileError, false), KVLStatusDetails{});
    fMessages.Message(MessageLevel::Error, written.Error());
  }
  fpModelFile->AddNotes(fProcedure);
}
