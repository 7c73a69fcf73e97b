#include "frontend/KVLDriverAvailability.h"

#include "engine/QVRSettings.h"

bool CheckAvailability(KVLValidSpecs& specs, ParserMessage& messages) {
  if (specs.IsRepeated()) {
    messages.GenericError(
        "Repeated-measures models (subcommand ^1) are not available in this version of korvel; the command is "
        "not run.",
        "REPEATED");
    return false;
  }
  if (specs.HasSaveVariables()) {
    messages.GenericWarning(
        "Subcommand ^1 is not available in this version of korvel; no variable is added to the data set.", "SAVE");
  }
  const auto fileNotWritten = [&messages](const char* keyword) {
    messages.GenericWarning("OUTFILE ^1 is not available in this version of korvel; the file is not written.",
                            keyword);
  };
  if (specs.GetOutfileCovB()) fileNotWritten("COVB");
  if (specs.GetOutfileCorB()) fileNotWritten("CORB");
  if (specs.GetInitFile()) {
    messages.GenericWarning(
        "Initial values files (CRITERIA INITIAL) are not read by this version of korvel; the fit starts from its "
        "own initial values.");
  }
  if (specs.GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio &&
      specs.GetAnalysisType() != QVR::AnalysisType::None) {
    messages.GenericWarning(
        "Likelihood-ratio tests of model effects (ANALYSISTYPE with LR) are not available in this version of "
        "korvel; no Tests of Model Effects table is shown.");
  }
  if (specs.GetCIType() == QVR::CIType::Profile) {
    messages.GenericWarning(
        "Profile-likelihood confidence intervals (CRITERIA CITYPE=PROFILE) are not available in this version of "
        "korvel; Wald intervals are shown.");
    specs.SetCIType(QVR::CIType::Wald);
    if (QVR::QVRSettings* settings = specs.GetSettings()) settings->SetCIType(QVR::CIType::Wald);
  }
  return true;
}
