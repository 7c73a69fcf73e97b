/*
 * Copies a fitted model's settings into the settings of a nested model that keeps only the leading
 * model effects. Data roles, factors, covariates, subjects and within-subject variables are copied
 * so that the same records qualify. The distribution, link, estimation, interval and
 * repeated-measures options are copied unchanged. The analysis type is set to none, while the stop
 * processor and the temporary directory are passed on from the fitted settings. Only setters are
 * called on a fresh object, so the source settings are never changed.
 */
#include "inference/QVRNestedSettings.h"

#include <algorithm>

using QVR::QVRSettings;

QVRSettings MakeNestedModelSettings(const QVRSettings& s, int32_t nEffects) {
  QVRSettings n;
  // Data roles.
  switch (s.GetDepType()) {
    case QVR::DependentType::Single: n.SetDependent(s.GetDepIndex()); break;
    case QVR::DependentType::EventsTrials: n.SetEventsTrials(s.GetEventsIndex(), s.GetTrialsIndex()); break;
    case QVR::DependentType::EventsConstTrials:
      n.SetEventsConstantTrials(s.GetEventsIndex(), s.GetConstTrials());
      break;
    case QVR::DependentType::Unknown: break;
  }
  // A negative index means no such variable, and the setter is then not called.
  if (s.GetFreqWeightIndex() >= 0) n.SetFrequencyWeight(s.GetFreqWeightIndex());
  if (s.GetOmegaIndex() >= 0) n.SetOmegaWeight(s.GetOmegaIndex());
  if (s.GetOffsetType() == QVR::OffsetType::Variable) n.SetOffsetVariable(s.GetOffsetIndex());
  if (s.GetOffsetType() == QVR::OffsetType::Value) n.SetOffsetValue(s.GetOffsetValue());
  // Factor and subject sizes are taken by the same index as the variable lists, so those parallel
  // vectors must have the same lengths in the source.
  for (int32_t i = 0; i < s.GetNFactors(); ++i) n.AddFactor(s.GetFactors()[i], s.GetFactorSizes()[i]);
  for (const int32_t covariate : s.GetCovariates()) n.AddCovariate(covariate);
  for (int32_t i = 0; i < s.GetNSubjects(); ++i) n.AddSubject(s.GetSubjects()[i], s.GetSubjectSizes()[i]);
  for (int32_t i = 0; i < s.GetNWithinSubjects(); ++i)
    n.AddWithinSubject(s.GetWithinSubjects()[i], s.GetWithinSubjectSizes()[i]);
  n.SetNDepCats(s.GetNDepCats());
  n.SetDepRefCat(s.GetDepRefCat());

  // Model.
  n.SetModelType(s.GetModelType());
  n.SetDistribution(s.GetDistType());
  // A missing distribution or link parameter is left unset, so the nested settings keep their own
  // default instead of receiving the missing value.
  if (!MCMV::IsMissing(s.GetDistParam())) n.SetDistParam(s.GetDistParam());
  n.SetDistParamType(s.GetDistParamType());
  n.SetLink(s.GetLinkType());
  if (!MCMV::IsMissing(s.GetLinkParam())) n.SetLinkParam(s.GetLinkParam());
  n.SetNegBinK0(s.GetNegBinK0());
  n.SetIntercept(s.GetIntercept());
  // The count is clamped to the available effects: 5 requested with 3 defined keeps 3, and a
  // negative count keeps none, which is the null model.
  const int32_t kept = std::clamp(nEffects, 0, s.GetNModelEffects());
  for (int32_t e = 0; e < kept; ++e) n.AddModelEffect(s.GetModelEffects()[e]);
  // The initial parameter values are copied as given, even when fewer effects are kept.
  n.SetInitParams(s.GetInitParams());
  n.SetInitDistParam(s.GetInitDistParam());

  // Estimation.
  n.SetOptimMethod(s.GetOptimMethod());
  n.SetScaleType(s.GetScaleType());
  n.SetScaleValue(s.GetScaleValue());
  n.SetCheckSepIter(s.GetCheckSepIter());
  n.SetMaxStepHalving(s.GetMaxStepHalving());
  n.SetFisherIters(s.GetFisherIters());
  n.SetMaxIter(s.GetMaxIter());
  n.SetLLConvTol(s.GetLLConvTol());
  n.SetParamConvTol(s.GetParamConvTol());
  n.SetHessConvTol(s.GetHessConvTol());
  n.SetLLConvType(s.GetLLConvType());
  n.SetParamConvType(s.GetParamConvType());
  n.SetHessConvType(s.GetHessConvType());
  n.SetLLFuncType(s.GetLLFuncType());
  n.SetSingularTol(s.GetSingularTol());
  n.SetHistoryFreq(s.GetHistoryFreq());
  n.SetNSkipReports(s.GetNSkipReports());
  n.SetTestConvTol(s.GetTestConvTol());
  n.SetTestConvType(s.GetTestConvType());
  n.SetSQPMaxIter(s.GetSQPMaxIter());
  n.SetSQPLLConvTol(s.GetSQPLLConvTol());
  n.SetSQPParamConvTol(s.GetSQPParamConvTol());
  n.SetSQPHessConvTol(s.GetSQPHessConvTol());
  n.SetSQPLLConvType(s.GetSQPLLConvType());
  n.SetSQPParamConvType(s.GetSQPParamConvType());
  n.SetSQPHessConvType(s.GetSQPHessConvType());
  n.SetCILevel(s.GetCILevel());
  n.SetCIType(s.GetCIType());
  n.SetCIConvTol(s.GetCIConvTol());
  n.SetPLCIMaxIter(s.GetPLCIMaxIter());
  n.SetPLCILLConvTol(s.GetPLCILLConvTol());
  n.SetPLCIHessConvTol(s.GetPLCIHessConvTol());
  // Setting the interval type resets the data transform, so this call must come after SetCIType or
  // the copied transform would be lost.
  n.SetDataTransform(s.GetDataTransform());  // after the interval type, which resets it
  n.SetNThreads(s.GetNThreads());
  n.SetPassChunkRecords(s.GetPassChunkRecords());

  // Repeated measures.
  n.SetWorkCorrMatrix(s.GetWorkCorrMatrix());
  n.SetCovEstimator(s.GetCovEstimator());
  n.SetNeedSort(s.GetNeedSort());
  n.SetAdjustWorkCorr(s.GetAdjustWorkCorr());
  n.SetGEECovEstimator(s.GetGEECovEstimator());
  n.SetGEEHessConvTol(s.GetGEEHessConvTol());
  n.SetGEEParamConvTol(s.GetGEEParamConvTol());
  n.SetGEEParamConvType(s.GetGEEParamConvType());
  n.SetGEEMaxIter(s.GetGEEMaxIter());
  n.SetCorrUpdateIter(s.GetCorrUpdateIter());
  n.SetSorted(s.GetSorted());
  n.SetWorkCorrType(s.GetWorkCorrType());
  n.SetMDependent(s.GetMDependent());

  // Shared with the host.
  n.SetStopProcessor(s.GetStopProcessor());
  n.SetTempDir(s.GetTempDir());
  // Setting the analysis type to None keeps the nested fit from running its own effect tests.
  n.SetAnalysisType(QVR::AnalysisType::None);
  n.SetChiSquareType(s.GetChiSquareType());
  return n;
}
