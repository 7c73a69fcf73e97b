// Developer display of the settings: every field in declaration order with
// its label.
#include <string>

#include "engine/settings/QVREnumDisplay.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"

namespace QVR {

// Writes the settings to the developer display context as one labelled entry per field. The
// DisplayStart call here and the DisplayEnd call at the end carry the same name, so a new field
// belongs between them. Pointer members are shown only by whether they are set. The collections of
// model effects and marginal means are shown as a count followed by each element's own display.
void QVRSettings::Display(const MCComponentDisplay::DisplayContext& d) const {
  // Returning before any output means a switched-off context pays for none of the concatenations
  // and std::to_string calls below, and DisplayStart and DisplayEnd are skipped together.
  if (!d.IsOn()) return;
  d.DisplayStart("QVRSettings");
  // Each listener is reported as true when its pointer is set and false when it is null; the
  // object it points to is never dereferenced here.
  d.DisplayB("Iteration progress listener for model building", fpModelListener != nullptr);
  d.DisplayB("Iteration progress listener for PLCI", fpPLCIListener != nullptr);
  d.DisplayB("Iteration progress listener for Type I tests", fpTypeIListener != nullptr);
  d.DisplayB("Iteration progress listener for Type III tests", fpTypeIIIListener != nullptr);
  d.DisplayB("Record progress listener", fpRecordListener != nullptr);
  d.DisplayI("Number of progress reports to skip", fNSkipReports);
  // The stop processor is likewise reported only by its presence.
  d.DisplayB("Cancel object", fpStopProcessor != nullptr);
  // The directory is appended to the label as text, so an empty directory prints the label alone.
  d.DisplayText("Temporary file directory: " + fTempDir);
  // Enumerated fields go through the DisplayEnum helper, which receives the same context and a
  // label, rather than through a method of the context.
  DisplayEnum(d, "Model type", fModelType);
  // Vector fields are passed whole, to DisplayDV for doubles and to DisplayIV for integers.
  d.DisplayDV("The initial parameters", fvInitParams);
  d.DisplayD("The initial value of the estimated distribution parameter", fInitDistParam);
  d.DisplayIV("Factors", fvFactors);
  d.DisplayIV("Factors sizes", fvFactorSizes);
  d.DisplayIV("Covariates", fvCovariates);
  d.DisplayI("Dependent index", fDepIndex);
  d.DisplayI("Events index", fEventsIndex);
  d.DisplayI("Trials index", fTrialsIndex);
  d.DisplayD("Constant trials value", fConstTrials);
  DisplayEnum(d, "Dependent type", fDepType);
  d.DisplayI("Dependent number of categories", fNDepCats);
  d.DisplayI("Dependent reference category", fDepRefCat);
  d.DisplayI("Frequency weight index", fFreqWeightIndex);
  d.DisplayI("Omega weight index", fOmegaIndex);
  d.DisplayI("Offset index", fOffsetIndex);
  d.DisplayD("Offset value", fOffsetValue);
  DisplayEnum(d, "Offset type", fOffsetType);
  d.DisplayI("Largest variable index in use", fMaxVarIndex);
  // The GEE subject and within-subject variables are each followed by a companion vector of their
  // sizes.
  d.DisplayIV("Subject variables for GEE model", fvSubjects);
  d.DisplayIV("Subject variables sizes for GEE model", fvSubjectSizes);
  d.DisplayIV("Within subject variables for GEE model", fvWithinSubjects);
  d.DisplayIV("Within subject variables sizes for GEE model", fvWithinSubjectSizes);
  DisplayEnum(d, "Probability distribution type", fDistType);
  DisplayEnum(d, "Distribution parameter type", fDistParamType);
  d.DisplayD("Distribution parameter value", fDistParam);
  DisplayEnum(d, "Link function type", fLinkType);
  d.DisplayD("Link function parameter", fLinkParam);
  d.DisplayB("Negative binomial with k=0 indicator", fbNegBinK0);
  d.DisplayB("Intercept in the model indicator", fbIntercept);
  d.DisplayB("Omnibus test indicator", fbOmnibusTest);
  d.DisplayB("Estimable functions indicator", fbEstimableFunctions);
  // The count is printed before the effects so that the nested output each QVRModelEffect writes
  // through the same context can be matched to it; with no effects, only the count line, reading
  // 0, appears.
  d.DisplayText("Number of model effects: " + std::to_string(fvModelEffects.size()));
  for (const QVRModelEffect& effect : fvModelEffects) effect.Display(d);
  d.DisplayIV("Factors in model effects", fvEffectFactors);
  d.DisplayIV("Factors in model effects sizes", fvEffectFactorSizes);
  d.DisplayIV("Covariates in model effects", fvEffectCovariates);
  DisplayEnum(d, "Optimization method type", fOptimMethod);
  DisplayEnum(d, "Scale parameter type", fScaleType);
  d.DisplayD("Scale parameter value", fScaleValue);
  d.DisplayI("Iteration number for checking cs/qcs", fCheckSepIter);
  d.DisplayI("Max steps in step-halving method", fMaxStepHalving);
  d.DisplayI("Iteration number from Fisher scoring to Newton-Ralphson", fFisherIters);
  d.DisplayI("Max number of iterations", fMaxIter);
  d.DisplayD("Loglikelihood convergence tolerance", fLLConvTol);
  d.DisplayD("Parameter convergence tolerance", fParamConvTol);
  d.DisplayD("Hessian convergence tolerance", fHessConvTol);
  DisplayEnum(d, "Type of analysis for each model effect", fAnalysisType);
  DisplayEnum(d, "Type of chi-square statistic in analyses of model effects", fChiSquareType);
  d.DisplayDV("Working correlation matrix", fvWorkCorrMatrix);
  DisplayEnum(d, "Estimator type of parameter estimate covariance matrix", fCovEstimator);
  d.DisplayB("Need sort or not", fbNeedSort);
  d.DisplayB("Need adjust working correlation matrix or not", fbAdjustWorkCorr);
  DisplayEnum(d, "GEE estimator type of parameter estimate covariance matrix", fGEECovEstimator);
  d.DisplayD("Hessian convergence criteria for GEE model", fGEEHessConvTol);
  d.DisplayD("Parameter convergence criteria for GEE model", fGEEParamConvTol);
  DisplayEnum(d, "Parameter convergence criteria type for GEE model", fGEEParamConvType);
  d.DisplayI("Max number of iterations for GEE model", fGEEMaxIter);
  d.DisplayI("Number of iterations between updates of the working correlation matrix",
             fCorrUpdateIter);
  d.DisplayB("Value for 'Sort case by subject and within subject variables' indicator", fbSorted);
  DisplayEnum(d, "Type of the working correlation matrix for GEE", fWorkCorrType);
  d.DisplayD("Parameter for m-dependent working correlation matrix", fMDependent);
  d.DisplayD("Confidence interval level", fCILevel);
  DisplayEnum(d, "Confidence interval type", fCIType);
  d.DisplayD("Confidence interval convergence criterion", fCIConvTol);
  DisplayEnum(d, "Hessian convergence type for QVRM model", fHessConvType);
  DisplayEnum(d, "Loglikelihood convergence type for QVRM model", fLLConvType);
  DisplayEnum(d, "Parameter convergence type for QVRM model", fParamConvType);
  DisplayEnum(d, "Loglikehood function computation type", fLLFuncType);
  d.DisplayD("Computational tolerance", fSingularTol);
  // This follows the same pattern as the model effects: the count comes first, then each
  // QVREmmeansSpec displays itself in order.
  d.DisplayText("Number of marginal means : " + std::to_string(fvEmmeans.size()));
  for (const QVREmmeansSpec& spec : fvEmmeans) spec.Display(d);
  d.DisplayI("Frequency of showing iteration history", fHistoryFreq);
  d.DisplayI("Max number of iterations for PLCI", fPLCIMaxIter);
  d.DisplayD("Loglikelihood convergence tolerance for PLCI", fPLCILLConvTol);
  d.DisplayD("Hessian convergence tolerance for PLCI", fPLCIHessConvTol);
  d.DisplayI("Max number of iterations in SQP", fSQPMaxIter);
  d.DisplayD("Loglikelihood convergence tolerance in SQP", fSQPLLConvTol);
  d.DisplayD("Parameter convergence tolerance in SQP", fSQPParamConvTol);
  d.DisplayD("Hessian convergence tolerance in SQP", fSQPHessConvTol);
  d.DisplayD("Tolerance in convergence for Type I and III", fTestConvTol);
  DisplayEnum(d, "Hessian convergence type in SQP", fSQPHessConvType);
  DisplayEnum(d, "Loglikelihood convergence type in SQP", fSQPLLConvType);
  DisplayEnum(d, "Parameter convergence type in SQP", fSQPParamConvType);
  DisplayEnum(d, "Convergence type for Type I and III", fTestConvType);
  d.DisplayB("Data transformation option", fbDataTransform);
  // A field displayed after this call would fall outside the Start/End pair.
  d.DisplayEnd("QVRSettings");
}

} // namespace QVR
