// Developer displays of the likelihood passes and their accumulators.
#include "engine/passes/QVRAccumStats.h"
#include "engine/passes/QVRPostStatFactory.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/passes/QVRSecondPostStatFactory.h"
#include "engine/passes/QVRStatFactory.h"
#include "engine/passes/QVRStatFactoryAccumulators.h"

using MCComponentDisplay::DisplayContext;

// Every Display returns at once when the context is off, and brackets its entries between
// DisplayStart and DisplayEnd under the same name. fExtra is shown even without an extra
// coordinate, where Reset left it at 0.
void QVRGradientVector::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRGradientVector");
  d.DisplayD("Phi (scale) parameter", fPhi);
  d.DisplayDV("The gradient vector", fvGradient);
  d.DisplayD("The derivative of the scale parameter", fExtra);
  d.DisplayEnd("QVRGradientVector");
}

// Besides the values, the Hessian display shows the five Flags fields that say how it was
// computed: canonical link, expected or observed information, negative binomial distribution and
// link, and the link parameter.
void QVRHessianMatrix::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRHessianMatrix");
  d.DisplayD("Phi (scale) parameter", fPhi);
  // The p-order matrix and the extra row are shown separately here, and the row is empty without
  // an extra coordinate.
  d.DisplaySM("The Hessian matrix", fHessian);
  d.DisplayDV("The extra row/column of Hessian corresponding to phi", fvExtraRow);
  d.DisplayB("Canonical link", fFlags.fbCanonical);
  d.DisplayB("Expected Hessian", fFlags.fbExpected);
  d.DisplayB("Negative binomial distribution", fFlags.fbNegBinDistribution);
  d.DisplayB("Negative binomial link", fFlags.fbNegBinLink);
  d.DisplayD("Link parameter", fFlags.fLinkParam);
  d.DisplayEnd("QVRHessianMatrix");
}

void QVRStatFactory::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRStatFactory");
  d.DisplayD("Loglikelihood value", fLogLikelihood);
  // The full forms append the extra coordinate, so with one the vector has p + 1 entries and the
  // matrix has order p + 1, unlike the separate display of the accumulators.
  d.DisplayDV("The gradient vector", fGradient.GetFullGradient());
  d.DisplaySM("The Hessian matrix:", fHessian.GetFullHessian());
  d.DisplayBS("The initial redundancy indicators:", fRedundancy);
  d.DisplayI("Number of bad records", fNBadRecords);
  d.DisplayD("Smallest fitted probability of the observed outcome", fSeparation.fMinObsProb);
  d.DisplayD("Largest fitted probability of the observed outcome", fSeparation.fMaxObsProb);
  d.DisplayD("Smallest boundary probability", fSeparation.fMinBoundary);
  d.DisplayEnd("QVRStatFactory");
}

void QVRPreStatFactory::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRPreStatFactory");
  d.DisplayDV("The initial beta", fvBeta);
  d.DisplayBS("Non-redundant parameters", fRedundancy);
  d.DisplaySM("Cross-product matrix", fSSCP);
  d.DisplayEnd("QVRPreStatFactory");
}

void QVRPostStatFactory::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRPostStatFactory");
  d.DisplayD("Deviance sum", fDeviance);
  d.DisplayD("Pearson sum", fPearson);
  d.DisplayD("Log likelihood constant", fConstant);
  d.DisplayEnd("QVRPostStatFactory");
}

void QVRSecondPostStatFactory::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRSecondPostStatFactory");
  d.DisplayD("Log likelihood value", fLogLikelihood);
  d.DisplayEnd("QVRSecondPostStatFactory");
}

// There is no DisplayStart or DisplayEnd here: each derived display calls this between its own, so
// the base fields appear inside the derived block.
void QVRAccumStatsBase::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  // Field names serve as the labels here, unlike the descriptive labels of the other displays.
  d.DisplayI("fNCategories", fNCategories);
  d.DisplayI("fOffsetOfIndex", fOffsetOfIndex);
  d.DisplayI("fParamSize", fParamSize);
}

void QVRAccumStats::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRAccumStats");
  QVRAccumStatsBase::Display(d);
  // Formula pointers are shown only as present or absent, never as values.
  d.DisplayB("fpLogLikeFunc", fpLogLikeFunc != nullptr);
  d.DisplayB("fpGradientFunc", fpLink != nullptr);
  d.DisplayB("fpHessianFunc", fpLink != nullptr);
  d.DisplayEnd("QVRAccumStats");
}

// QVRAccumStatsPost and QVRAccumStatsPostSec follow the same pattern: the base fields first, then
// whether their single formula pointer is set.
void QVRAccumStatsPost::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRAccumStatsPost");
  QVRAccumStatsBase::Display(d);
  d.DisplayB("fpPearsonFunc", fpPearsonFunc != nullptr);
  d.DisplayEnd("QVRAccumStatsPost");
}

void QVRAccumStatsPostSec::Display(const DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRAccumStatsPostSec");
  QVRAccumStatsBase::Display(d);
  d.DisplayB("fpLogLikeFunc", fpLogLikeFunc != nullptr);
  d.DisplayEnd("QVRAccumStatsPostSec");
}
