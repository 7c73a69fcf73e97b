// The settings of the model component: which record columns play which role,
// the distribution and link, the model effects, the estimation method with its
// limits and tolerances, the GEE options, the requested tests, intervals and
// marginal means, and the hooks for progress reporting and cancellation.
//
// The front end fills one record through the setters below; the component
// reads it through the getters and never writes it. The record is a plain
// value: copies are independent, except for the listeners and the stop
// processor, which belong to the front end and are shared.
//
// Setters that check their argument return a bool; false means the value was
// refused and the record is unchanged. The setters keep these invariants:
//  - a column plays at most one of the roles dependent, events, trials,
//    frequency weight, omega weight, offset, factor, covariate (subject and
//    within-subject variables are only checked against their own lists);
//  - exactly one of the dependent and events indices is in use, as the
//    dependent type says; unused role indices are -1 and an unused constant
//    trials value is missing;
//  - with the negative binomial distribution and the negative binomial link,
//    the link parameter equals the distribution parameter k;
//  - the cached largest column index is reset by every change of a column role.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings/QVREmmeansSpec.h"
#include "engine/settings/QVREnums.h"
#include "engine/design/QVRModelEffect.h"
#include "host/math/MCMV.h"

class MCStopProcessor;

namespace MCComponentDisplay {
class DisplayContext;
}

namespace QVR {

class ProgressListener;

class QVRSettings {
 public:
  // Defaults as listed with the fields; the temporary directory is the
  // system's one, with a trailing separator, or "." when there is none.
  QVRSettings();

  // ---- Roles of the record columns -------------------------------------
  // A single response column. Clears events, trials and constant trials.
  bool SetDependent(int32_t index);
  // An events column and a trials column (two distinct unused columns).
  // Clears the dependent index and the constant trials.
  bool SetEventsTrials(int32_t events, int32_t trials);
  // An events column with a constant, finite number of trials > 0. Clears the
  // dependent and trials indices.
  bool SetEventsConstantTrials(int32_t events, double trials);
  bool SetFrequencyWeight(int32_t index);
  bool SetOmegaWeight(int32_t index);
  // An offset column; clears the fixed offset value.
  bool SetOffsetVariable(int32_t index);
  // A fixed, finite offset; clears the offset column.
  bool SetOffsetValue(double value);
  bool AddFactor(int32_t index, int32_t nCategories);
  bool AddCovariate(int32_t index);
  bool AddSubject(int32_t index, int32_t size);
  bool AddWithinSubject(int32_t index, int32_t size);
  // Appends an effect and registers its factors (with their category counts)
  // and covariates in the lists of variables used by effects. Refused for an
  // empty effect (it would duplicate the intercept) and when the effect names
  // a column that is not a factor or covariate of the model: such a column
  // would be outside the records' checked width.
  bool AddModelEffect(const QVRModelEffect& effect);

  // ---- Distribution and link --------------------------------------------
  // Negative binomial: a missing k becomes 1.0 and the negative binomial link
  // takes k as its parameter.
  void SetDistribution(DistributionType type);
  // Negative binomial link with the negative binomial distribution: the link
  // parameter becomes k.
  void SetLink(LinkType type);
  // Negative binomial: finite k > 0; Tweedie: 1 < power < 2; refused otherwise. The
  // negative binomial link takes the new value as its parameter.
  bool SetDistParam(double value);
  // Stored as given, except that with the negative binomial distribution and
  // link the parameter is k itself: a different value is refused there.
  bool SetLinkParam(double value);
  void SetDistParamType(DistParamType type) { fDistParamType = type; }
  void SetNegBinK0(bool value) { fbNegBinK0 = value; }

  // ---- Checked values ------------------------------------------------------
  bool SetDepRefCat(int32_t value);  // >= -1
  bool SetScaleValue(double value);  // > 0
  bool SetCILevel(double value);     // 0 <= value < 1
  // Profile intervals work on the untransformed data; Wald intervals restore
  // the data transformation.
  void SetCIType(CIType type);
  // Counts that must be >= 1.
  bool SetCheckSepIter(int32_t value);
  bool SetMaxStepHalving(int32_t value);
  bool SetFisherIters(int32_t value);
  bool SetHistoryFreq(int32_t value);
  // Counts that must be >= 0.
  bool SetMaxIter(int32_t value);
  bool SetPLCIMaxIter(int32_t value);
  bool SetSQPMaxIter(int32_t value);
  bool SetGEEMaxIter(int32_t value);
  bool SetCorrUpdateIter(int32_t value);
  bool SetNSkipReports(int32_t value);
  // Tolerances: >= 0; a NaN is refused.
  bool SetLLConvTol(double value);
  bool SetParamConvTol(double value);
  bool SetHessConvTol(double value);
  bool SetGEEHessConvTol(double value);
  bool SetGEEParamConvTol(double value);
  bool SetCIConvTol(double value);
  bool SetSingularTol(double value);
  bool SetPLCILLConvTol(double value);
  bool SetPLCIHessConvTol(double value);
  bool SetSQPLLConvTol(double value);
  bool SetSQPParamConvTol(double value);
  bool SetSQPHessConvTol(double value);
  bool SetTestConvTol(double value);

  // ---- Stored as given -------------------------------------------------------
  void SetModelListener(ProgressListener* listener) { fpModelListener = listener; }
  void SetPLCIListener(ProgressListener* listener) { fpPLCIListener = listener; }
  void SetTypeIListener(ProgressListener* listener) { fpTypeIListener = listener; }
  void SetTypeIIIListener(ProgressListener* listener) { fpTypeIIIListener = listener; }
  void SetRecordListener(ProgressListener* listener) { fpRecordListener = listener; }
  void SetStopProcessor(MCStopProcessor* stopProcessor) { fpStopProcessor = stopProcessor; }
  void SetTempDir(const std::string& dir) { fTempDir = dir; }
  // How a data pass runs (engine/passes/QVRChunkedPass.h): the number of
  // threads (values below 1 count as 1), and the number of records per chunk
  // (0: chosen from the number of parameters). Results do not depend on the
  // number of threads; they depend on the chunk size only through rounding.
  void SetNThreads(int32_t threads) { fNThreads = threads < 1 ? 1 : threads; }
  void SetPassChunkRecords(int32_t records) { fPassChunkRecords = records < 0 ? 0 : records; }
  void SetModelType(ModelType type) { fModelType = type; }
  void SetInitParams(const std::vector<double>& params) { fvInitParams = params; }
  void SetInitDistParam(double value) { fInitDistParam = value; }
  void SetNDepCats(int32_t value) { fNDepCats = value; }
  void SetIntercept(bool value) { fbIntercept = value; }
  void SetOmnibusTest(bool value) { fbOmnibusTest = value; }
  void SetEstimableFunctions(bool value) { fbEstimableFunctions = value; }
  void SetOptimMethod(OptimizationMethod method) { fOptimMethod = method; }
  void SetScaleType(ScaleType type) { fScaleType = type; }
  void SetAnalysisType(AnalysisType type) { fAnalysisType = type; }
  void SetChiSquareType(ChiSquareType type) { fChiSquareType = type; }
  void SetWorkCorrMatrix(const std::vector<double>& values) { fvWorkCorrMatrix = values; }
  void SetCovEstimator(CovEstimatorType type) { fCovEstimator = type; }
  void SetNeedSort(bool value) { fbNeedSort = value; }
  void SetAdjustWorkCorr(bool value) { fbAdjustWorkCorr = value; }
  void SetGEECovEstimator(CovEstimatorType type) { fGEECovEstimator = type; }
  void SetGEEParamConvType(ConvergenceType type) { fGEEParamConvType = type; }
  void SetSorted(bool value) { fbSorted = value; }
  void SetWorkCorrType(WorkCorrType type) { fWorkCorrType = type; }
  void SetMDependent(double value) { fMDependent = value; }
  void SetHessConvType(ConvergenceType type) { fHessConvType = type; }
  void SetLLConvType(ConvergenceType type) { fLLConvType = type; }
  void SetParamConvType(ConvergenceType type) { fParamConvType = type; }
  void SetLLFuncType(LogLikeType type) { fLLFuncType = type; }
  void SetEmmeans(const std::vector<QVREmmeansSpec>& specs) { fvEmmeans = specs; }
  void AddEmmeans(const QVREmmeansSpec& spec) { fvEmmeans.push_back(spec); }
  void SetSQPHessConvType(ConvergenceType type) { fSQPHessConvType = type; }
  void SetSQPLLConvType(ConvergenceType type) { fSQPLLConvType = type; }
  void SetSQPParamConvType(ConvergenceType type) { fSQPParamConvType = type; }
  void SetTestConvType(ConvergenceType type) { fTestConvType = type; }
  void SetDataTransform(bool value) { fbDataTransform = value; }

  // ---- Queries ---------------------------------------------------------------
  // True when index >= 0 plays one of the roles dependent, events, trials,
  // frequency weight, omega weight, offset, factor or covariate.
  bool IsVariableUsed(int32_t index) const;
  bool IsSubject(int32_t index) const;
  bool IsWithinSubject(int32_t index) const;
  // Largest column index in use (-1 when none); a record must hold more values.
  int32_t GetMaxVarIndex() const;
  // 2 for a binomial single-variable response, the number of categories for
  // the ordinal multinomial, 0 otherwise.
  int32_t GetNDepCategories() const;
  bool IsBinomialEventsTrials() const;
  bool IsBinomialSingle() const;
  bool IsGEE() const { return fModelType == ModelType::GEE; }
  bool IsQVRM() const { return fModelType == ModelType::QVRM; }
  // Whether the scale method estimates φ for a family with a free scale
  // (normal, gamma, inverse Gaussian under the MLE method): a GEE fit then
  // re-estimates φ by the Pearson statistic.
  bool IsFreeScaleEstimated() const;
  bool IsEmptyModel() const { return fvModelEffects.empty() && !fbIntercept; }
  // The link is the distribution's canonical link (the links' descriptors
  // name the distributions they are canonical for; the power link's
  // canonical powers are the distributions' own).
  bool IsCanonicalLink() const;
  // The response as the likelihood sees it: the event indicator of a binomial
  // single-variable response, the validity indicator of an ordinal category
  // code, otherwise the value itself.
  double TransformResponse(double y) const;
  // Whether the component can work with these settings: among others, the
  // link goes with the distribution (its descriptor's permitted
  // distributions, QVRLinkDescriptor.h).
  bool IsValid() const;

  // Developer display of every field with its label; enumerations show their
  // code and display text.
  void Display(const MCComponentDisplay::DisplayContext& display) const;

  // ---- Counts ------------------------------------------------------------------
  int32_t GetNFactors() const { return static_cast<int32_t>(fvFactors.size()); }
  int32_t GetNCovariates() const { return static_cast<int32_t>(fvCovariates.size()); }
  int32_t GetNModelEffects() const { return static_cast<int32_t>(fvModelEffects.size()); }
  int32_t GetNEffectFactors() const { return static_cast<int32_t>(fvEffectFactors.size()); }
  int32_t GetNEffectCovariates() const { return static_cast<int32_t>(fvEffectCovariates.size()); }
  int32_t GetNSubjects() const { return static_cast<int32_t>(fvSubjects.size()); }
  int32_t GetNWithinSubjects() const { return static_cast<int32_t>(fvWithinSubjects.size()); }
  int32_t GetNEmmeans() const { return static_cast<int32_t>(fvEmmeans.size()); }

  // ---- Getters, in field order ---------------------------------------------------
  ProgressListener* GetModelListener() const { return fpModelListener; }
  ProgressListener* GetPLCIListener() const { return fpPLCIListener; }
  ProgressListener* GetTypeIListener() const { return fpTypeIListener; }
  ProgressListener* GetTypeIIIListener() const { return fpTypeIIIListener; }
  ProgressListener* GetRecordListener() const { return fpRecordListener; }
  int32_t GetNSkipReports() const { return fNSkipReports; }
  MCStopProcessor* GetStopProcessor() const { return fpStopProcessor; }
  const std::string& GetTempDir() const { return fTempDir; }
  int32_t GetNThreads() const { return fNThreads; }
  int32_t GetPassChunkRecords() const { return fPassChunkRecords; }
  ModelType GetModelType() const { return fModelType; }
  const std::vector<double>& GetInitParams() const { return fvInitParams; }
  double GetInitDistParam() const { return fInitDistParam; }
  const std::vector<int32_t>& GetFactors() const { return fvFactors; }
  const std::vector<int32_t>& GetFactorSizes() const { return fvFactorSizes; }
  const std::vector<int32_t>& GetCovariates() const { return fvCovariates; }
  int32_t GetDepIndex() const { return fDepIndex; }
  int32_t GetEventsIndex() const { return fEventsIndex; }
  int32_t GetTrialsIndex() const { return fTrialsIndex; }
  double GetConstTrials() const { return fConstTrials; }
  DependentType GetDepType() const { return fDepType; }
  int32_t GetNDepCats() const { return fNDepCats; }
  int32_t GetDepRefCat() const { return fDepRefCat; }
  int32_t GetFreqWeightIndex() const { return fFreqWeightIndex; }
  int32_t GetOmegaIndex() const { return fOmegaIndex; }
  int32_t GetOffsetIndex() const { return fOffsetIndex; }
  double GetOffsetValue() const { return fOffsetValue; }
  OffsetType GetOffsetType() const { return fOffsetType; }
  const std::vector<int32_t>& GetSubjects() const { return fvSubjects; }
  const std::vector<int32_t>& GetSubjectSizes() const { return fvSubjectSizes; }
  const std::vector<int32_t>& GetWithinSubjects() const { return fvWithinSubjects; }
  const std::vector<int32_t>& GetWithinSubjectSizes() const { return fvWithinSubjectSizes; }
  DistributionType GetDistType() const { return fDistType; }
  DistParamType GetDistParamType() const { return fDistParamType; }
  double GetDistParam() const { return fDistParam; }
  LinkType GetLinkType() const { return fLinkType; }
  double GetLinkParam() const { return fLinkParam; }
  bool GetNegBinK0() const { return fbNegBinK0; }
  bool GetIntercept() const { return fbIntercept; }
  bool GetOmnibusTest() const { return fbOmnibusTest; }
  bool GetEstimableFunctions() const { return fbEstimableFunctions; }
  const std::vector<QVRModelEffect>& GetModelEffects() const { return fvModelEffects; }
  const std::vector<int32_t>& GetEffectFactors() const { return fvEffectFactors; }
  const std::vector<int32_t>& GetEffectFactorSizes() const { return fvEffectFactorSizes; }
  const std::vector<int32_t>& GetEffectCovariates() const { return fvEffectCovariates; }
  OptimizationMethod GetOptimMethod() const { return fOptimMethod; }
  ScaleType GetScaleType() const { return fScaleType; }
  double GetScaleValue() const { return fScaleValue; }
  int32_t GetCheckSepIter() const { return fCheckSepIter; }
  int32_t GetMaxStepHalving() const { return fMaxStepHalving; }
  int32_t GetFisherIters() const { return fFisherIters; }
  int32_t GetMaxIter() const { return fMaxIter; }
  double GetLLConvTol() const { return fLLConvTol; }
  double GetParamConvTol() const { return fParamConvTol; }
  double GetHessConvTol() const { return fHessConvTol; }
  AnalysisType GetAnalysisType() const { return fAnalysisType; }
  ChiSquareType GetChiSquareType() const { return fChiSquareType; }
  const std::vector<double>& GetWorkCorrMatrix() const { return fvWorkCorrMatrix; }
  CovEstimatorType GetCovEstimator() const { return fCovEstimator; }
  bool GetNeedSort() const { return fbNeedSort; }
  bool GetAdjustWorkCorr() const { return fbAdjustWorkCorr; }
  CovEstimatorType GetGEECovEstimator() const { return fGEECovEstimator; }
  double GetGEEHessConvTol() const { return fGEEHessConvTol; }
  double GetGEEParamConvTol() const { return fGEEParamConvTol; }
  ConvergenceType GetGEEParamConvType() const { return fGEEParamConvType; }
  int32_t GetGEEMaxIter() const { return fGEEMaxIter; }
  int32_t GetCorrUpdateIter() const { return fCorrUpdateIter; }
  bool GetSorted() const { return fbSorted; }
  WorkCorrType GetWorkCorrType() const { return fWorkCorrType; }
  double GetMDependent() const { return fMDependent; }
  double GetCILevel() const { return fCILevel; }
  CIType GetCIType() const { return fCIType; }
  double GetCIConvTol() const { return fCIConvTol; }
  ConvergenceType GetHessConvType() const { return fHessConvType; }
  ConvergenceType GetLLConvType() const { return fLLConvType; }
  ConvergenceType GetParamConvType() const { return fParamConvType; }
  LogLikeType GetLLFuncType() const { return fLLFuncType; }
  double GetSingularTol() const { return fSingularTol; }
  const std::vector<QVREmmeansSpec>& GetEmmeans() const { return fvEmmeans; }
  int32_t GetHistoryFreq() const { return fHistoryFreq; }
  int32_t GetPLCIMaxIter() const { return fPLCIMaxIter; }
  double GetPLCILLConvTol() const { return fPLCILLConvTol; }
  double GetPLCIHessConvTol() const { return fPLCIHessConvTol; }
  int32_t GetSQPMaxIter() const { return fSQPMaxIter; }
  double GetSQPLLConvTol() const { return fSQPLLConvTol; }
  double GetSQPParamConvTol() const { return fSQPParamConvTol; }
  double GetSQPHessConvTol() const { return fSQPHessConvTol; }
  double GetTestConvTol() const { return fTestConvTol; }
  ConvergenceType GetSQPHessConvType() const { return fSQPHessConvType; }
  ConvergenceType GetSQPLLConvType() const { return fSQPLLConvType; }
  ConvergenceType GetSQPParamConvType() const { return fSQPParamConvType; }
  ConvergenceType GetTestConvType() const { return fTestConvType; }
  bool GetDataTransform() const { return fbDataTransform; }

 private:
  // Whether a column is free for a new role.
  bool IsFreeColumn(int32_t index) const { return index >= 0 && !IsVariableUsed(index); }
  void RoleChanged() { fMaxVarIndex = -1; }
  // Keeps the negative binomial link's parameter equal to k.
  void TieNegBinLinkParam();

  ProgressListener* fpModelListener = nullptr;    // not owned
  ProgressListener* fpPLCIListener = nullptr;     // not owned
  ProgressListener* fpTypeIListener = nullptr;    // not owned
  ProgressListener* fpTypeIIIListener = nullptr;  // not owned
  ProgressListener* fpRecordListener = nullptr;   // not owned
  int32_t fNSkipReports = 0;
  MCStopProcessor* fpStopProcessor = nullptr;     // not owned
  std::string fTempDir;
  int32_t fNThreads = 1;
  int32_t fPassChunkRecords = 0;
  ModelType fModelType = ModelType::QVRM;
  std::vector<double> fvInitParams;
  double fInitDistParam = MCMV::gMissingValue;
  std::vector<int32_t> fvFactors;
  std::vector<int32_t> fvFactorSizes;
  std::vector<int32_t> fvCovariates;
  int32_t fDepIndex = -1;
  int32_t fEventsIndex = -1;
  int32_t fTrialsIndex = -1;
  double fConstTrials = MCMV::gMissingValue;
  DependentType fDepType = DependentType::Unknown;
  int32_t fNDepCats = 0;
  int32_t fDepRefCat = 0;
  int32_t fFreqWeightIndex = -1;
  int32_t fOmegaIndex = -1;
  int32_t fOffsetIndex = -1;
  double fOffsetValue = MCMV::gMissingValue;
  OffsetType fOffsetType = OffsetType::None;
  mutable int32_t fMaxVarIndex = -1;  // cache of GetMaxVarIndex, -1 = not computed
  std::vector<int32_t> fvSubjects;
  std::vector<int32_t> fvSubjectSizes;
  std::vector<int32_t> fvWithinSubjects;
  std::vector<int32_t> fvWithinSubjectSizes;
  DistributionType fDistType = DistributionType::Normal;
  DistParamType fDistParamType = DistParamType::Fixed;
  double fDistParam = MCMV::gMissingValue;
  LinkType fLinkType = LinkType::Identity;
  double fLinkParam = MCMV::gMissingValue;
  bool fbNegBinK0 = false;
  bool fbIntercept = false;
  bool fbOmnibusTest = false;
  bool fbEstimableFunctions = false;
  std::vector<QVRModelEffect> fvModelEffects;
  std::vector<int32_t> fvEffectFactors;
  std::vector<int32_t> fvEffectFactorSizes;
  std::vector<int32_t> fvEffectCovariates;
  OptimizationMethod fOptimMethod = OptimizationMethod::Fisher;
  ScaleType fScaleType = ScaleType::MLE;
  double fScaleValue = 1.0;
  int32_t fCheckSepIter = 0;
  int32_t fMaxStepHalving = 0;
  int32_t fFisherIters = 0;
  int32_t fMaxIter = 0;
  double fLLConvTol = 1e-6;
  double fParamConvTol = 1e-6;
  double fHessConvTol = 1e-6;
  AnalysisType fAnalysisType = AnalysisType::None;
  ChiSquareType fChiSquareType = ChiSquareType::None;
  std::vector<double> fvWorkCorrMatrix;
  CovEstimatorType fCovEstimator = CovEstimatorType::Model;
  bool fbNeedSort = true;
  bool fbAdjustWorkCorr = true;
  CovEstimatorType fGEECovEstimator = CovEstimatorType::Robust;
  double fGEEHessConvTol = 0.0;
  double fGEEParamConvTol = 1e-6;
  ConvergenceType fGEEParamConvType = ConvergenceType::Absolute;
  int32_t fGEEMaxIter = 100;
  int32_t fCorrUpdateIter = 1;
  bool fbSorted = false;
  WorkCorrType fWorkCorrType = WorkCorrType::Independent;
  double fMDependent = 0.0;
  double fCILevel = 0.95;
  CIType fCIType = CIType::Wald;
  double fCIConvTol = 1e-4;
  ConvergenceType fHessConvType = ConvergenceType::Absolute;
  ConvergenceType fLLConvType = ConvergenceType::Absolute;
  ConvergenceType fParamConvType = ConvergenceType::Absolute;
  LogLikeType fLLFuncType = LogLikeType::Full;
  double fSingularTol = 1e-12;
  std::vector<QVREmmeansSpec> fvEmmeans;
  int32_t fHistoryFreq = 1;
  int32_t fPLCIMaxIter = 0;
  double fPLCILLConvTol = 1e-4;
  double fPLCIHessConvTol = 1e-4;
  int32_t fSQPMaxIter = 0;
  double fSQPLLConvTol = 1e-4;
  double fSQPParamConvTol = 1e-4;
  double fSQPHessConvTol = 1e-4;
  double fTestConvTol = 1e-4;
  ConvergenceType fSQPHessConvType = ConvergenceType::Absolute;
  ConvergenceType fSQPLLConvType = ConvergenceType::Absolute;
  ConvergenceType fSQPParamConvType = ConvergenceType::Absolute;
  ConvergenceType fTestConvType = ConvergenceType::Absolute;
  bool fbDataTransform = true;
};

} // namespace QVR
