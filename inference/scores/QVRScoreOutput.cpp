/*
 * Resets one record's scores between cases. The kind is set, each scalar goes back to missing and
 * the vectors are cleared, so nothing from the previous case survives.
 */
#include "inference/scores/QVRScoreOutput.h"

void QVRScoreOutput::Reset(Kind kind) {
  fKind = kind;
  for (double* field : {&fXBPred, &fXBStdError, &fMeanPred, &fMeanLower, &fMeanUpper, &fLeverage, &fResidual,
                        &fPearsonResidual, &fDevianceResidual, &fStdPearsonResidual, &fStdDevianceResidual,
                        &fLikelihoodResidual, &fCookDistance, &fPredictedCategory}) {
    *field = MCMV::gMissingValue;
  }
  fvXBPred.clear();
  fvXBStdError.clear();
  fvMeanPred.clear();
  fvMeanLower.clear();
  fvMeanUpper.clear();
}
