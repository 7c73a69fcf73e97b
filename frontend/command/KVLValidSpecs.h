// The specification record of one KORVEL run: everything the command says,
// checked and completed with its defaults, in data-source indices. The parse
// fills it; the conversion then builds the component settings from it (with
// the host's variable validity record and the cancel object, which the record
// owns); after that it is read-only for the rest of the run.
//
// Setters guard their ranges and keep the old value when the new one is out
// of range (they return false then); the parser has already reported bounds
// that the grammar declares, so a refusal here is silent.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "frontend/command/KVLCategoryValue.h"
#include "frontend/command/KVLEffectSpec.h"
#include "frontend/command/KVLEmmeansRequest.h"
#include "frontend/command/KVLPrintOption.h"
#include "frontend/command/KVLSaveKeywords.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"
#include "host/procedure/data/SysFileSpec.h"

namespace QVR {
// Declared only. The record holds it through a unique pointer, and the destructor is defined out
// of line where the full type is included, as a unique pointer to an incomplete type requires.
class QVRSettings;
}

// Order of the categories of the dependent or of the factors.
enum class KVLCategoryOrder : int { Ascending = 0, Descending = 1, Data = 2 };

// One SAVE keyword's variable: its name (empty: not requested), whether the
// name is a root to which category suffixes are appended (multinomial), and
// the number of variables of a root group (the first five keywords only).
struct KVLSaveEntry {
  // Empty means the keyword was not requested.
  std::string fName;
  bool fbSuffixAllowed = false;
  // Stays 0 for the keywords that have no root group.
  int fGroupSize = 0;

  bool IsRequested() const { return !fName.empty(); }
};

// Copying is deleted because the record uniquely owns the settings and cancel object that the
// conversion hands it.
class KVLValidSpecs {
 public:
  KVLValidSpecs();
  // Defined in the .cpp, after QVRSettings is complete, so that fpSettings can be destroyed there.
  ~KVLValidSpecs();
  KVLValidSpecs(const KVLValidSpecs&) = delete;
  KVLValidSpecs& operator=(const KVLValidSpecs&) = delete;

  // ---- dependent -------------------------------------------------------
  QVR::DependentType GetDepForm() const { return fDepForm; }
  void SetDepForm(QVR::DependentType form) { fDepForm = form; }
  // Data-source index; -1 until the parse sets it. The events and trials indices below follow the
  // same rule.
  int GetDepIndex() const { return fDepIndex; }
  void SetDepIndex(int index) { fDepIndex = index; }
  bool IsRefHighValue() const { return fbRefHighValue; }
  void SetRefHighValue(bool high) { fbRefHighValue = high; }
  const KVLCategoryValue& GetRefValue() const { return fRefValue; }
  void SetRefValue(const KVLCategoryValue& value) { fRefValue = value; }
  int GetEventsIndex() const { return fEventsIndex; }
  void SetEventsIndex(int index) { fEventsIndex = index; }
  int GetTrialsIndex() const { return fTrialsIndex; }
  void SetTrialsIndex(int index) { fTrialsIndex = index; }
  // 0 means no constant trials number was given. SetFixedTrials refuses anything below 1, so a
  // nonzero value is always a usable count.
  int GetFixedTrials() const { return fFixedTrials; }
  bool SetFixedTrials(int trials);
  KVLCategoryOrder GetDepCatOrder() const { return fDepCatOrder; }
  void SetDepCatOrder(KVLCategoryOrder order) { fDepCatOrder = order; }

  // ---- factors, covariates, effects -------------------------------------
  const std::vector<int>& GetFactors() const { return fvFactors; }
  // The vector setters take their argument by value and move it in, so a caller that passes an
  // rvalue avoids a copy.
  void SetFactors(std::vector<int> factors) { fvFactors = std::move(factors); }
  KVLCategoryOrder GetFactorCatOrder() const { return fFactorCatOrder; }
  void SetFactorCatOrder(KVLCategoryOrder order) { fFactorCatOrder = order; }
  const std::vector<int>& GetCovariates() const { return fvCovariates; }
  void SetCovariates(std::vector<int> covariates) { fvCovariates = std::move(covariates); }
  const std::vector<KVLEffectSpec>& GetModelEffects() const { return fvModelEffects; }
  void SetModelEffects(std::vector<KVLEffectSpec> effects) { fvModelEffects = std::move(effects); }
  bool UseIntercept() const { return fbIntercept; }
  void SetIntercept(bool use) { fbIntercept = use; }
  // No intercept and no effects: nothing to estimate but the scale.
  bool IsEmptyModel() const { return !fbIntercept && fvModelEffects.empty(); }

  // ---- offset and weights ---------------------------------------------
  QVR::OffsetType GetOffsetType() const { return fOffsetType; }
  int GetOffsetIndex() const { return fOffsetIndex; }
  double GetOffsetValue() const { return fOffsetValue; }
  void SetOffsetVariable(int index);
  void SetOffsetValue(double value);
  // -1 when no frequency weight was named. The scale-weight index uses the same convention.
  int GetFreqWeightIndex() const { return fFreqWeightIndex; }
  void SetFreqWeightIndex(int index) { fFreqWeightIndex = index; }
  int GetScaleWeightIndex() const { return fScaleWeightIndex; }
  void SetScaleWeightIndex(int index) { fScaleWeightIndex = index; }

  // ---- distribution and link ------------------------------------------
  bool IsDistGiven() const { return fbDistGiven; }
  void SetDistGiven(bool given) { fbDistGiven = given; }
  QVR::DistributionType GetDist() const { return fDist; }
  void SetDist(QVR::DistributionType dist) { fDist = dist; }
  QVR::DistParamType GetDistParamType() const { return fDistParamType; }
  void SetDistParamType(QVR::DistParamType type) { fDistParamType = type; }
  double GetNegBinParam() const { return fNegBinParam; }
  void SetNegBinParam(double k) { fNegBinParam = k; }
  // The Tweedie, initial distribution and link parameters start at the missing-value marker, so an
  // unset value is distinguishable from any real number.
  double GetTweedieParam() const { return fTweedieParam; }
  void SetTweedieParam(double p) { fTweedieParam = p; }
  double GetInitDistParam() const { return fInitDistParam; }
  void SetInitDistParam(double value) { fInitDistParam = value; }
  bool IsLinkGiven() const { return fbLinkGiven; }
  void SetLinkGiven(bool given) { fbLinkGiven = given; }
  QVR::LinkType GetLink() const { return fLink; }
  void SetLink(QVR::LinkType link) { fLink = link; }
  double GetLinkParam() const { return fLinkParam; }
  void SetLinkParam(double value) { fLinkParam = value; }
  // Returns a reference into the table built at construction. It stays valid as long as the record
  // does.
  const std::vector<QVR::LinkType>& GetPermittedLinks(QVR::DistributionType dist) const;
  // The link in the record suits the distribution in the record.
  bool IsLinkPermitted() const;
  // Normal distribution with the identity link: the model is fitted in closed
  // form and the iteration criteria do not apply.
  bool IsClosedForm() const;

  // ---- criteria --------------------------------------------------------
  QVR::AnalysisType GetAnalysisType() const { return fAnalysisType; }
  void SetAnalysisType(QVR::AnalysisType type) { fAnalysisType = type; }
  QVR::ChiSquareType GetChiSquareType() const { return fChiSquareType; }
  void SetChiSquareType(QVR::ChiSquareType type) { fChiSquareType = type; }
  int GetCheckSepIter() const { return fCheckSepIter; }
  bool SetCheckSepIter(int iter);
  QVR::ConvergenceType GetHConvType() const { return fHConvType; }
  void SetHConvType(QVR::ConvergenceType type) { fHConvType = type; }
  QVR::ConvergenceType GetLConvType() const { return fLConvType; }
  // Unlike the other criterion types, this setter also marks the type as given.
  void SetLConvType(QVR::ConvergenceType type);
  bool IsLConvTypeGiven() const { return fbLConvTypeGiven; }
  QVR::ConvergenceType GetPConvType() const { return fPConvType; }
  void SetPConvType(QVR::ConvergenceType type) { fPConvType = type; }
  double GetHConv() const { return fHConv; }
  bool SetHConv(double value);
  double GetLConv() const { return fLConv; }
  // The given flag is set only when the value is accepted.
  bool SetLConv(double value);
  bool IsLConvGiven() const { return fbLConvGiven; }
  double GetPConv() const { return fPConv; }
  bool SetPConv(double value);
  int GetMaxIter() const { return fMaxIter; }
  bool SetMaxIter(int iter);
  int GetMaxStepHalving() const { return fMaxStepHalving; }
  bool SetMaxStepHalving(int steps);
  double GetCILevel() const { return fCILevel; }
  // Percent, in the range [0, 100).
  bool SetCILevel(double percent);
  QVR::CIType GetCIType() const { return fCIType; }
  void SetCIType(QVR::CIType type) { fCIType = type; }
  double GetProfileTol() const { return fProfileTol; }
  bool SetProfileTol(double value);
  QVR::CovEstimatorType GetCovEstimator() const { return fCovEstimator; }
  void SetCovEstimator(QVR::CovEstimatorType type) { fCovEstimator = type; }
  QVR::LogLikeType GetLLFuncType() const { return fLLFuncType; }
  void SetLLFuncType(QVR::LogLikeType type) { fLLFuncType = type; }
  QVR::OptimizationMethod GetOptimMethod() const { return fOptimMethod; }
  void SetOptimMethod(QVR::OptimizationMethod method) { fOptimMethod = method; }
  int GetFisherIters() const { return fFisherIters; }
  bool SetFisherIters(int iter);
  QVR::ScaleType GetScaleType() const { return fScaleType; }
  // Sets the method only and leaves the given flag alone. Called after SetScaleValue, it changes
  // the type but keeps the stored value.
  void SetScaleType(QVR::ScaleType type) { fScaleType = type; }
  bool IsScaleGiven() const { return fbScaleGiven; }
  void SetScaleGiven(bool given) { fbScaleGiven = given; }
  double GetScaleValue() const { return fScaleValue; }
  // A fixed scale: also sets the method to fixed value and marks SCALE given.
  bool SetScaleValue(double value);
  double GetSingularTol() const { return fSingularTol; }
  bool SetSingularTol(double value);
  const std::vector<double>& GetInitValues() const { return fvInitValues; }
  // Either never set or non-empty, because SetInitValues refuses an empty vector.
  bool SetInitValues(std::vector<double> values);
  // The initial-values file; empty when none was named.
  const std::optional<SysFileSpec>& GetInitFile() const { return fInitFile; }
  // Stores a copy. GetInitFile stays empty until this is called.
  void SetInitFile(const SysFileSpec& file) { fInitFile = file; }
  QVR::ConvergenceType GetTestConvType() const { return fTestConvType; }
  void SetTestConvType(QVR::ConvergenceType type) { fTestConvType = type; }
  double GetTestConv() const { return fTestConv; }
  bool SetTestConv(double value);

  // ---- repeated measures ----------------------------------------------
  // REPEATED was given: SUBJECT is required there, so the subject list says it.
  bool IsRepeated() const { return !fvSubjects.empty(); }
  bool IsSortCases() const { return fbSortCases; }
  void SetSortCases(bool sort) { fbSortCases = sort; }
  QVR::WorkCorrType GetWorkCorrType() const { return fWorkCorrType; }
  void SetWorkCorrType(QVR::WorkCorrType type) { fWorkCorrType = type; }
  const std::vector<double>& GetFixedCorr() const { return fvFixedCorr; }
  void SetFixedCorr(std::vector<double> values) { fvFixedCorr = std::move(values); }
  int GetMDependent() const { return fMDependent; }
  // Only positive values are accepted; -1 until a call succeeds.
  bool SetMDependent(int m);
  bool IsAdjustCorr() const { return fbAdjustCorr; }
  void SetAdjustCorr(bool adjust) { fbAdjustCorr = adjust; }
  int GetCorrUpdateIter() const { return fCorrUpdateIter; }
  // Zero is accepted, unlike the m-dependent order.
  bool SetCorrUpdateIter(int iter);
  QVR::ConvergenceType GetGEEPConvType() const { return fGEEPConvType; }
  void SetGEEPConvType(QVR::ConvergenceType type) { fGEEPConvType = type; }
  double GetGEEHConv() const { return fGEEHConv; }
  bool SetGEEHConv(double value);
  double GetGEEPConv() const { return fGEEPConv; }
  bool SetGEEPConv(double value);
  int GetGEEMaxIter() const { return fGEEMaxIter; }
  // Zero is accepted, as for the main iteration limit.
  bool SetGEEMaxIter(int iter);
  QVR::CovEstimatorType GetGEECovEstimator() const { return fGEECovEstimator; }
  void SetGEECovEstimator(QVR::CovEstimatorType type) { fGEECovEstimator = type; }
  const std::vector<int>& GetSubjects() const { return fvSubjects; }
  void SetSubjects(std::vector<int> subjects) { fvSubjects = std::move(subjects); }
  const std::vector<int>& GetWithinSubjects() const { return fvWithinSubjects; }
  void SetWithinSubjects(std::vector<int> within) { fvWithinSubjects = std::move(within); }

  // ---- marginal means, missing values, output -------------------------
  const std::vector<KVLEmmeansRequest>& GetEmmeans() const { return fvEmmeans; }
  void SetEmmeans(std::vector<KVLEmmeansRequest> requests) { fvEmmeans = std::move(requests); }
  bool IsIncludeUserMissing() const { return fbIncludeUserMissing; }
  void SetIncludeUserMissing(bool include) { fbIncludeUserMissing = include; }
  // The print flags are indexed by the option's enum value.
  bool IsPrint(KVLPrintOption option) const { return fPrint[static_cast<size_t>(option)]; }
  void SetPrint(KVLPrintOption option, bool on) { fPrint[static_cast<size_t>(option)] = on; }
  int GetHistoryFreq() const { return fHistoryFreq; }
  bool SetHistoryFreq(int every);
  bool IsExponentiated() const { return fbExponentiated; }
  void SetExponentiated(bool on) { fbExponentiated = on; }

  // ---- saved variables and files --------------------------------------
  const KVLSaveEntry& GetSaveEntry(KVLSaveKeyword keyword) const {
    // Indexed by the keyword's enum value. Entries that were never set have an empty name, so they
    // count as not requested.
    return fvSave[static_cast<size_t>(keyword)];
  }
  void SetSaveEntry(KVLSaveKeyword keyword, KVLSaveEntry entry) {
    fvSave[static_cast<size_t>(keyword)] = std::move(entry);
  }
  bool HasSaveVariables() const;
  int GetNNewVars() const { return fNNewVars; }
  void SetNNewVars(int n) { fNNewVars = n; }
  // The two matrix outfiles are optional file specs. The model and parameter outfiles below are
  // plain paths that stay empty when none was named.
  const std::optional<SysFileSpec>& GetOutfileCovB() const { return fOutfileCovB; }
  void SetOutfileCovB(const SysFileSpec& file) { fOutfileCovB = file; }
  const std::optional<SysFileSpec>& GetOutfileCorB() const { return fOutfileCorB; }
  void SetOutfileCorB(const SysFileSpec& file) { fOutfileCorB = file; }
  const std::string& GetOutfileModel() const { return fOutfileModel; }
  void SetOutfileModel(std::string path) { fOutfileModel = std::move(path); }
  const std::string& GetOutfileParameter() const { return fOutfileParameter; }
  void SetOutfileParameter(std::string path) { fOutfileParameter = std::move(path); }

  // ---- what the conversion creates ------------------------------------
  QVR::QVRSettings* GetSettings() const { return fpSettings.get(); }
  MCStopProcessor* GetStopProcessor() const { return fpStopProcessor.get(); }
  void AdoptConversion(std::unique_ptr<QVR::QVRSettings> settings,
                       std::unique_ptr<MCStopProcessor> stop);

 private:
  QVR::DependentType fDepForm = QVR::DependentType::Unknown;
  // A data-source index of -1 means none, for this and every other index field below.
  int fDepIndex = -1;
  bool fbRefHighValue = true;
  KVLCategoryValue fRefValue;
  int fEventsIndex = -1;
  int fTrialsIndex = -1;
  // 0 means no constant trials number; see SetFixedTrials.
  int fFixedTrials = 0;
  KVLCategoryOrder fDepCatOrder = KVLCategoryOrder::Ascending;
  std::vector<int> fvFactors;
  KVLCategoryOrder fFactorCatOrder = KVLCategoryOrder::Ascending;
  std::vector<int> fvCovariates;
  std::vector<KVLEffectSpec> fvModelEffects;
  bool fbIntercept = true;
  QVR::OffsetType fOffsetType = QVR::OffsetType::None;
  int fOffsetIndex = -1;
  double fOffsetValue = 0.0;
  int fFreqWeightIndex = -1;
  int fScaleWeightIndex = -1;
  bool fbDistGiven = false;
  QVR::DistributionType fDist = QVR::DistributionType::Normal;
  QVR::DistParamType fDistParamType = QVR::DistParamType::Fixed;
  // Default k of 1.0 for the negative binomial.
  double fNegBinParam = 1.0;
  // The missing-value marker means no value was given.
  double fTweedieParam = MCMV::gMissingValue;
  double fInitDistParam = MCMV::gMissingValue;
  bool fbLinkGiven = false;
  QVR::LinkType fLink = QVR::LinkType::Identity;
  double fLinkParam = MCMV::gMissingValue;
  // One link list per distribution, filled by the constructor.
  std::array<std::vector<QVR::LinkType>, 8> fvPermittedLinks;
  QVR::AnalysisType fAnalysisType = QVR::AnalysisType::TypeIII;
  QVR::ChiSquareType fChiSquareType = QVR::ChiSquareType::Wald;
  // Defaults for the criteria. Each can be replaced only through its checked setter.
  int fCheckSepIter = 20;
  QVR::ConvergenceType fHConvType = QVR::ConvergenceType::Absolute;
  QVR::ConvergenceType fLConvType = QVR::ConvergenceType::Absolute;
  bool fbLConvTypeGiven = false;
  QVR::ConvergenceType fPConvType = QVR::ConvergenceType::Absolute;
  double fHConv = 0.0;
  double fLConv = 0.0;
  bool fbLConvGiven = false;
  double fPConv = 1e-6;
  int fMaxIter = 100;
  int fMaxStepHalving = 5;
  double fCILevel = 95.0;
  QVR::CIType fCIType = QVR::CIType::Wald;
  double fProfileTol = 1e-4;
  QVR::CovEstimatorType fCovEstimator = QVR::CovEstimatorType::Model;
  QVR::LogLikeType fLLFuncType = QVR::LogLikeType::Full;
  QVR::OptimizationMethod fOptimMethod = QVR::OptimizationMethod::Hybrid;
  int fFisherIters = 1;
  QVR::ScaleType fScaleType = QVR::ScaleType::MLE;
  bool fbScaleGiven = false;
  double fScaleValue = 1.0;
  double fSingularTol = 1e-12;
  std::vector<double> fvInitValues;
  std::optional<SysFileSpec> fInitFile;
  bool fbSortCases = true;
  QVR::WorkCorrType fWorkCorrType = QVR::WorkCorrType::Independent;
  std::vector<double> fvFixedCorr;
  // -1 means no order was given; SetMDependent never stores it.
  int fMDependent = -1;
  bool fbAdjustCorr = true;
  int fCorrUpdateIter = 1;
  QVR::ConvergenceType fGEEPConvType = QVR::ConvergenceType::Absolute;
  double fGEEHConv = 0.0;
  double fGEEPConv = 1e-6;
  int fGEEMaxIter = 100;
  // The GEE covariance defaults to the robust estimator, while the main estimator defaults to the
  // model one.
  QVR::CovEstimatorType fGEECovEstimator = QVR::CovEstimatorType::Robust;
  std::vector<int> fvSubjects;
  std::vector<int> fvWithinSubjects;
  std::vector<KVLEmmeansRequest> fvEmmeans;
  bool fbIncludeUserMissing = false;
  KVLPrintOptions::Flags fPrint{};
  int fHistoryFreq = 1;
  bool fbExponentiated = false;
  // One entry per SAVE keyword, in keyword enum order.
  std::array<KVLSaveEntry, KVLSaveKeywords::kNKeywords> fvSave;
  int fNNewVars = 0;
  std::optional<SysFileSpec> fOutfileCovB;
  std::optional<SysFileSpec> fOutfileCorB;
  std::string fOutfileModel;
  std::string fOutfileParameter;
  // Filled by AdoptConversion and destroyed with the record.
  std::unique_ptr<QVR::QVRSettings> fpSettings;
  std::unique_ptr<MCStopProcessor> fpStopProcessor;
  QVR::ConvergenceType fTestConvType = QVR::ConvergenceType::Absolute;
  // Default 1e-4, the only default for a tolerance that can be set to 0 through its setter.
  double fTestConv = 1e-4;
};
